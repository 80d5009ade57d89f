// The pool of file writers; the only file pool with a lock of its own.
#include "file/KS_FileWriterManager.h"

namespace ks::file {

using ks::base::K_Lock;

KS_FileWriterManager::KS_FileWriterManager() : K_ObjPool(kDefaultCap)
{
    // Writers are taken and given back from the main thread, script jobs and
    // the HTTP response thread.
    CreatePoolLock();
}

KS_FileWriter* KS_FileWriterManager::New()
{
    K_Lock::Scope hold(m_PoolLock);
    KS_FileWriter* writer = static_cast<KS_FileWriter*>(PopFree());
    if (!writer)
        writer = Construct<KS_FileWriter>();
    if (!writer)
        return nullptr;
    writer->ClearForUse();
    if (!Register(writer)) {
        Recycle(writer);
        return nullptr;
    }
    return writer;
}

} // namespace ks::file
