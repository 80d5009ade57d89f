// Reading script files through the reader pool.
#include "script/LuaScriptFile.h"

#include "base/K_Lock.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"

namespace ks::script {

using ks::file::KS_FileReaderManager;

bool LuaScriptFile::Open(const char* path)
{
    Close();
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    m_Reader = readers && path ? readers->New() : nullptr;
    if (!m_Reader)
        return false;
    // Create loads through the pack front and inflates an MKZ container.
    if (!m_Reader->Create(path)) {
        Close();
        return false;
    }
    return true;
}

const char* LuaScriptFile::Data() const
{
    return m_Reader ? reinterpret_cast<const char*>(m_Reader->GetBuffer()) : nullptr;
}

size_t LuaScriptFile::Size() const
{
    return m_Reader ? m_Reader->GetSize() : 0;
}

void LuaScriptFile::Close()
{
    if (!m_Reader)
        return;
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    if (readers) {
        // The release resets the reader: its path emptied, its buffer back to the buffer pool.
        ks::base::K_Lock::Scope hold(readers->m_PoolLock);
        readers->Release(m_Reader);
    }
    m_Reader = nullptr;
}

}  // namespace ks::script
