// The runtime's hooks: memory from K_MemoryManager, files through the pack front, page
// textures from the shared file textures.
#include "KSSpine/SpineHooks.h"

#include <atomic>
#include <cstring>

#include "KSSpine/SpineRuntime.h"
#include "base/K_MemoryManager.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "renderer/KS_Texture.h"
#include "renderer/TextureAccess.h"

using ks::base::K_MemoryManager;

namespace {

// Blocks handed out by the hooks minus blocks freed through them; atomic so the count stays exact
// when the hooks run on several threads.
std::atomic<int32_t> g_LiveBlocks{0};

}  // namespace

int32_t SpineHookLiveBlocks() { return g_LiveBlocks.load(); }

// Returns null without counting for zero bytes, a missing memory manager or a size above
// 0x7fffffff, because the manager takes a 32-bit size.
void* _spMalloc(size_t size)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    if (size == 0 || !memory || size > 0x7fffffffu)
        return nullptr;
    void* block = memory->Alloc(static_cast<uint32_t>(size));
    if (block)
        ++g_LiveBlocks;
    return block;
}

// The count rises only when block was null, meaning a fresh allocation; resizing an existing block
// leaves the count as it was.
void* _spRealloc(void* block, size_t size)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    if (!memory || size > 0x7fffffffu)
        return nullptr;
    void* moved = memory->Realloc(block, static_cast<uint32_t>(size));
    if (moved && !block)
        ++g_LiveBlocks;
    return moved;
}

void _spFree(void* block)
{
    if (!block)
        return;
    // The count only drops when the manager exists to take the block back.
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance()) {
        memory->Free(block);
        --g_LiveBlocks;
    }
}

// Copies the whole file into a hook block one byte longer than the file, ending in a zero, so the
// caller frees it with _spFree. *length gets the size without that zero and stays 0 on any
// failure; an empty file still gives a one-byte block.
char* _spUtil_readFile(const char* path, int* length)
{
    if (length)
        *length = 0;
    ks::file::KS_FileReaderManager* readers = ks::file::KS_FileReaderManager::GetInstance();
    if (!path || !readers)
        return nullptr;
    // The pool lock is held only while a reader is taken and returned; the read itself runs
    // unlocked.
    readers->LockPool();
    ks::file::KS_FileReader* reader = readers->New();
    readers->UnlockPool();
    if (!reader)
        return nullptr;
    char* data = nullptr;
    if (reader->Create(path)) {
        const uint32_t size = reader->GetSize();
        data = static_cast<char*>(_spMalloc(size + 1));
        if (data) {
            if (size)
                std::memcpy(data, reader->GetBuffer(), size);
            data[size] = 0;
            if (length)
                *length = static_cast<int>(size);
        }
    }
    // The reader goes back to the pool whether or not Create succeeded.
    readers->LockPool();
    readers->Release(reader);
    readers->UnlockPool();
    return data;
}

void _spAtlasPage_createTexture(spAtlasPage* page, const char* path)
{
    ks::renderer::KS_Texture* texture = nullptr;
    ks::renderer::LoadTextureAndAtlas(path, texture);
    // The page keeps whatever pointer LoadTextureAndAtlas left in texture; dispose later hands it
    // to ReleaseTexture.
    page->rendererObject = texture;
}

void _spAtlasPage_disposeTexture(spAtlasPage* page)
{
    auto* texture = static_cast<ks::renderer::KS_Texture*>(page->rendererObject);
    ks::renderer::ReleaseTexture(texture);
    page->rendererObject = nullptr;
}
