// The buffer pool.
#include "file/KS_FileBufferManager.h"

namespace ks::file {

KS_FileBufferManager::KS_FileBufferManager() : K_ObjPool(kDefaultCap) { CreatePoolLock(); }

KS_FileBuffer* KS_FileBufferManager::New() { return NewObject<KS_FileBuffer>(); }

}  // namespace ks::file
