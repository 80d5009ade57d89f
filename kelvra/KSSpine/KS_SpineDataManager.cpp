// Skeleton data pool.
#include "KSSpine/KS_SpineDataManager.h"

#include <cstring>

#include "KSSpine/KS_SpineData.h"
#include "base/PathKey.h"

KS_SpineData* KS_SpineDataManager::Get(const char* skeletonPath, const char* atlasPath)
{
    if (!skeletonPath || !*skeletonPath)
        return nullptr;
    const int64_t key = ks::base::MakePathKey(skeletonPath, static_cast<int32_t>(std::strlen(skeletonPath)));
    // A live object already registered under this path's key is shared with one more reference;
    // atlasPath is not used then.
    if (ks::base::K_ObjectBase* live = AddReference(key))
        return static_cast<KS_SpineData*>(live);
    KS_SpineData* data = TakeFree<KS_SpineData>();
    if (!data)
        return nullptr;
    // A failed load or registration sends the object back through Recycle instead of leaving it
    // half loaded.
    if (!data->Load(skeletonPath, atlasPath) || !RegisterWithKey(key, data)) {
        Recycle(data);
        return nullptr;
    }
    return data;
}
