// The pool of file buffers.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "file/KS_FileBuffer.h"

namespace ks::file {

// Buffers are taken and given back on the main thread, script jobs and HTTP workers,
// so the pool carries a lock of its own; K_ObjPool::Release takes it.
class KS_FileBufferManager : public ks::base::K_ObjPool,
                             public ks::base::Singleton<KS_FileBufferManager> {
public:
    KS_FileBufferManager();

    // An empty buffer with one reference, cached or new; null when memory runs out.
    KS_FileBuffer* New();
};

}  // namespace ks::file
