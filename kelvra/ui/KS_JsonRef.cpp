// Shared JSON documents by file name.
#include "ui/KS_JsonRef.h"

#include <map>
#include <new>
#include <string>

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {

// Function-local static, so the map is built on first use from any of the four statics below.
std::map<std::string, KS_JsonRef*>& Documents()
{
    static std::map<std::string, KS_JsonRef*> s_Documents;
    return s_Documents;
}

// Undoes the placement new in LoadRef: the destructor runs explicitly, then the block goes back to
// the memory manager it came from.
void Destroy(KS_JsonRef* document)
{
    document->~KS_JsonRef();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(document);
}

}  // namespace

bool KS_JsonRef::LoadRef(const char* name)
{
    if (!name)
        return false;
    auto& documents = Documents();
    // A name already in the map gets another reference and is not read again, so every holder
    // shares one parsed document.
    const auto found = documents.find(name);
    if (found != documents.end()) {
        ++found->second->m_RefCount;
        return true;
    }
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KS_JsonRef)) : nullptr;
    if (!block)
        return false;
    // Placement new into manager memory, which is why removal goes through Destroy rather than
    // delete.
    KS_JsonRef* document = new (block) KS_JsonRef();
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", name);
    // A file that parses but yields no root also counts as a failure.
    if (!document->LoadFileName(name) || !document->GetRoot()) {
        Destroy(document);
        return false;
    }
    // The count and map entry are set only after a successful read, so a failed load leaves the
    // map unchanged.
    document->m_RefCount = 1;
    documents.emplace(name, document);
    return true;
}

void KS_JsonRef::ReleaseRef(const char* name)
{
    if (!name)
        return;
    auto& documents = Documents();
    const auto found = documents.find(name);
    if (found == documents.end())
        return;
    KS_JsonRef* document = found->second;
    // The count never goes below zero, and the document is removed only once it reaches zero.
    if (document->m_RefCount > 0)
        --document->m_RefCount;
    if (document->m_RefCount > 0)
        return;
    documents.erase(found);
    // Clears the current string table first, so it does not point at freed memory.
    if (Get_Current_StringTable() == document)
        Set_Current_StringTable(nullptr);
    Destroy(document);
}

KS_JsonRef* KS_JsonRef::Find(const char* name)
{
    if (!name)
        return nullptr;
    auto& documents = Documents();
    const auto found = documents.find(name);
    return found == documents.end() ? nullptr : found->second;
}

int32_t KS_JsonRef::Count() { return static_cast<int32_t>(Documents().size()); }

}  // namespace ks::ui
