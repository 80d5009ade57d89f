// Writing one block of a scene file.
#include "ui/KSS_JsonBlock.h"

#include "file/KS_Json.h"

namespace ks::ui {

using ks::file::KS_Json;

KSS_JsonBlock::KSS_JsonBlock(KS_Json* json, const char* name)
    : m_Json(json), m_Previous(nullptr), m_Branch(nullptr)
{
    if (!json)
        return;
    // The previous current branch is kept so that the destructor can restore it. Nested blocks
    // must therefore close in reverse order.
    m_Previous = json->GetCurrentBranch();
    m_Branch = json->CreateBranch(name, m_Previous);
    // If CreateBranch fails, the current branch is left as it was, every write is ignored and the
    // destructor restores nothing.
    if (m_Branch)
        json->SetCurrentBranch(m_Branch);
}

KSS_JsonBlock::~KSS_JsonBlock()
{
    if (m_Branch)
        m_Json->SetCurrentBranch(m_Previous);
}

void KSS_JsonBlock::Int(const char* key, int32_t value)
{
    // The write names this block's branch directly, so it lands here even while a nested block is
    // current.
    if (m_Branch)
        m_Json->Set_int(key, value, m_Branch);
}

void KSS_JsonBlock::Float(const char* key, float value)
{
    if (m_Branch)
        m_Json->Set_float(key, value, m_Branch);
}

void KSS_JsonBlock::Text(const char* key, const char* value)
{
    if (m_Branch)
        m_Json->Set_char(key, value ? value : "", m_Branch);
}

void KSS_JsonBlock::Bool(const char* key, bool value)
{
    if (m_Branch)
        m_Json->Set_bool(key, value, m_Branch);
}

}  // namespace ks::ui
