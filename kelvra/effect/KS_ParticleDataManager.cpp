// Particle data pool: one parse per file.
#include "effect/KS_ParticleDataManager.h"

#include <cstring>
#include <string>

#include "base/PathKey.h"
#include "effect/KS_ParticleData.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_Json.h"

using ks::file::KS_FileReader;
using ks::file::KS_FileReaderManager;

namespace ks::effect {

namespace {

// The whole file (an MKZ container inflated) through a pooled reader.
bool ReadText(const char* path, std::string& text)
{
    // The pool lock is held only while a reader is taken and while it is given back; the file read
    // itself runs unlocked.
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    if (!readers)
        return false;
    readers->LockPool();
    KS_FileReader* reader = readers->New();
    readers->UnlockPool();
    if (!reader)
        return false;
    const bool read = reader->Create(path);
    if (read && reader->GetSize() > 0)
        text.assign(reinterpret_cast<const char*>(reader->GetBuffer()), reader->GetSize());
    readers->LockPool();
    readers->Release(reader);
    readers->UnlockPool();
    // A file that is read but has size 0 still reports success and leaves the text empty.
    return read;
}

}  // namespace

KS_ParticleData* KS_ParticleDataManager::Load(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // The key is made from the path's bytes and length. A later Load of the same path finds the
    // registered data and adds a reference instead of reading the file again.
    const int64_t key = ks::base::MakePathKey(path, static_cast<int32_t>(std::strlen(path)));
    if (ks::base::K_ObjectBase* live = AddReference(key))
        return static_cast<KS_ParticleData*>(live);
    std::string text;
    if (!ReadText(path, text))
        return nullptr;
    // Taken only after the read succeeds, so an unreadable file takes nothing from the pool.
    KS_ParticleData* data = TakeFree<KS_ParticleData>();
    if (!data)
        return nullptr;
    ks::file::KS_Json json;
    json.ParseText(text.c_str());
    data->Read(json);
    data->m_Name = path;
    // If registering fails, the parsed data goes back to the free stack and the caller gets null.
    if (!RegisterWithKey(key, data)) {
        Recycle(data);
        return nullptr;
    }
    return data;
}

}  // namespace ks::effect
