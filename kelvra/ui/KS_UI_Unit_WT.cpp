// Writable-texture unit: its texture, its upload state and the "WT" block.
#include "ui/KS_UI_Unit_WT.h"

#include <cstring>

#include "file/KS_Json.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/KS_WritableTexture.h"
#include "renderer/TextureAccess.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/SceneBudget.h"

namespace ks::ui {

KS_UI_Unit_WT::~KS_UI_Unit_WT() { Del_Texture(); }

void KS_UI_Unit_WT::Init()
{
    if (!m_Texture) {
        ks::renderer::KS_WritableTexManager* pool = ks::renderer::KS_WritableTexManager::GetInstance();
        m_Texture = pool ? pool->New(nullptr) : nullptr;
        if (m_Texture && !m_Texture->Create(m_WTx, m_WTy, 0, false))
            Del_Texture();
    }
    if (!m_Texture)
        return;
    ClearTexture();
}

void KS_UI_Unit_WT::Del_Texture()
{
    if (!m_Texture)
        return;
    // Once shutdown has destroyed the pool, the texture went with it.
    if (ks::renderer::KS_WritableTexManager::GetInstance()) {
        m_Texture->DeleteTexture();
        ks::renderer::KS_Texture* texture = m_Texture;
        ks::renderer::ReleaseTexture(texture);
    }
    m_Texture = nullptr;
}

void KS_UI_Unit_WT::ClearTexture()
{
    if (!m_Texture)
        return;
    if (m_Texture->m_Pixels)
        std::memset(m_Texture->m_Pixels, 0, m_Texture->m_PixelsSize);
    m_State = 0;
}

uint8_t* KS_UI_Unit_WT::Whole_Pixels(const ks::renderer::KS_Texture* texture)
{
    if (!texture || texture->m_Kind != ks::renderer::KS_Texture::KIND_WRITABLE)
        return nullptr;
    const auto* writable = static_cast<const ks::renderer::KS_WritableTexture*>(texture);
    if (!writable->m_Pixels || writable->m_Width <= 0 || writable->m_Height <= 0)
        return nullptr;
    const uint64_t need = static_cast<uint64_t>(writable->m_Width) * static_cast<uint64_t>(writable->m_Height) * 4u;
    return writable->m_PixelsSize >= need ? writable->m_Pixels : nullptr;
}

uint8_t* KS_UI_Unit_WT::Get_Pixels() const { return Whole_Pixels(m_Texture); }

void KS_UI_Unit_WT::Update()
{
    if (m_State == 0)
        m_State = 1;
}

void KS_UI_Unit_WT::End()
{
    if (m_State != 1)
        return;
    if (m_Texture)
        m_Texture->RefreshTexture();
    m_State = 2;
}

void KS_UI_Unit_WT::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, kUnitBlockNames[kKind]);
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("WT x", m_WTx);
    block.Int("WT y", m_WTy);
}

void KS_UI_Unit_WT::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    m_WTx = json->Get_int("WT x");
    m_WTy = json->Get_int("WT y");
    Del_Texture();
    // The pixels are weighed with the tree being built (with a unit of its own when none is):
    // with no room for them the unit stays without texture.
    const SceneBudget budget;
    if (SceneBudget::Take(SceneBudget::Pixels(m_WTx, m_WTy), "ks::ui::KS_UI_Unit_WT::Load"))
        Init();
}

void KS_UI_Unit_WT::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_WT* d = dynamic_cast<KS_UI_Unit_WT*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_WTx = m_WTx;
    d->m_WTy = m_WTy;
    d->Del_Texture();
    // A texture this unit was refused is not made by its copy either.
    if (m_Texture)
        d->Init();
}

}  // namespace ks::ui
