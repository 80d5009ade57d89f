// The reader pool.
#include "file/KS_FileReaderManager.h"

#include "file/KS_FileBufferManager.h"

namespace ks::file {

KS_FileReaderManager::KS_FileReaderManager() : K_ObjPool(kDefaultCap) { CreatePoolLock(); }

KS_FileReader* KS_FileReaderManager::New()
{
    // The pool lock covers taking a cached reader, constructing a new one and registering it.
    ks::base::K_Lock::Scope hold(m_PoolLock);
    KS_FileReader* reader = static_cast<KS_FileReader*>(PopFree());
    if (!reader) {
        reader = Construct<KS_FileReader>();
        if (!reader)
            return nullptr;
        if (KS_FileBufferManager* buffers = KS_FileBufferManager::GetInstance())
            reader->m_fileBuf = buffers->New();
    }
    // A cached reader may still hold an old position, so it is reset to 0 either way.
    reader->m_pos = 0;
    if (!Register(reader)) {
        // A reader the pool cannot register goes back to the free list, and the caller gets null.
        Recycle(reader);
        return nullptr;
    }
    return reader;
}

}  // namespace ks::file
