// The pool of file readers, with its own lock.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "file/KS_FileReader.h"

namespace ks::file {

class KS_FileReaderManager : public ks::base::K_ObjPool,
                             public ks::base::Singleton<KS_FileReaderManager> {
public:
    KS_FileReaderManager();

    // A reader at position 0 with one reference; a new one comes with an empty buffer,
    // a cached one with none (Create takes one). Null when memory runs out. Give it back
    // with Release.
    KS_FileReader* New();
};

}  // namespace ks::file
