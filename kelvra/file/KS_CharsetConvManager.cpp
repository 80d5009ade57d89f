// Charset converter pool: one converter per pair, found by a walk of the short list.
#include "file/KS_CharsetConvManager.h"

#include "base/Logger.h"

namespace ks::file {

KS_CharsetConvManager::KS_CharsetConvManager() : K_ObjPool(kDefaultCap) {}

KS_CharsetConvManager::~KS_CharsetConvManager() { m_Converters.clear(); }

KS_CharsetConverter* KS_CharsetConvManager::GetConverter(int32_t fromCode, int32_t toCode)
{
    // The lock covers both the search and the creation, so two threads asking for the same new
    // pair get one converter and one list entry.
    ks::base::K_Lock::Scope hold(m_ListLock);
    for (KS_CharsetConverter* converter : m_Converters) {
        if (converter->GetFromCode() == fromCode && converter->GetToCode() == toCode)
            return converter;
    }
    KS_CharsetConverter* converter = NewObject<KS_CharsetConverter>();
    if (!converter) {
        ks::base::Logger::Report(nullptr, "ks::font::KS_CharsetConvManager::GetConverter",
                                 "# KS_CharsetConvManager.New() Failed. ret is NULL.");
        // Nothing is registered on failure, so a later call for the pair tries again.
        return nullptr;
    }
    converter->SetPair(fromCode, toCode);
    m_Converters.push_back(converter);
    return converter;
}

}  // namespace ks::file
