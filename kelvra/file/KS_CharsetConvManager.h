// Hands out one charset converter per (from, to) pair; converters live until shutdown.
#pragma once
#include <cstdint>
#include <vector>

#include "base/K_Lock.h"
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "file/KS_CharsetConverter.h"

namespace ks::file {

class KS_CharsetConvManager : public ks::base::K_ObjPool,
                              public ks::base::Singleton<KS_CharsetConvManager> {
public:
    KS_CharsetConvManager();
    ~KS_CharsetConvManager() override;

    // The pair's converter, made and registered on first need; null when memory runs out.
    KS_CharsetConverter* GetConverter(int32_t fromCode, int32_t toCode);

private:
    // In creation order; the pool's live map owns them.
    std::vector<KS_CharsetConverter*> m_Converters;
    // Lookups come from the main thread and the HTTP response thread.
    ks::base::K_Lock m_ListLock;
};

}  // namespace ks::file
