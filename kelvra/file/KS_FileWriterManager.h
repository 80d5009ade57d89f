// The pool of file writers; the only file pool with a lock of its own.
#pragma once

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "file/KS_FileWriter.h"

namespace ks::file {

class KS_FileWriterManager : public ks::base::K_ObjPool,
                             public ks::base::Singleton<KS_FileWriterManager> {
public:
    KS_FileWriterManager();

    // A writer with no stream, no buffer, position 0 and both flags off,
    // registered with one reference. Takes the pool lock itself.
    KS_FileWriter* New();
};

} // namespace ks::file
