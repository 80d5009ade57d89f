// Timeline pool: one shared timeline per file path key.
#include "timeline/KS_TimelineManager.h"

#include <cstring>

#include "base/PathKey.h"
#include "timeline/KS_Timeline.h"

namespace ks::timeline {

KS_Timeline* KS_TimelineManager::Load(const char* path)
{
    if (!path)
        return nullptr;
    // The key depends only on the path text and its length, so the same string finds the same
    // shared timeline.
    const int64_t key = ks::base::MakePathKey(path, static_cast<int32_t>(std::strlen(path)));
    // A timeline already registered under the key is handed out again with its reference count
    // raised.
    if (ks::base::K_ObjectBase* live = AddReference(key))
        return static_cast<KS_Timeline*>(live);
    KS_Timeline* timeline = TakeFree<KS_Timeline>();
    if (!timeline)
        return nullptr;
    timeline->m_Time = 0.0f;
    // An unread file is never registered, so a later Load of that path tries the file again.
    if (!timeline->LoadFile(path))
        return timeline;
    RegisterWithKey(key, timeline);
    return timeline;
}

void KS_TimelineManager::Give(KS_Timeline* timeline)
{
    if (!timeline)
        return;
    // Only a timeline that is registered and still found under its ID loses a reference; anything
    // else goes straight to the free stack.
    if (timeline->m_RefCount > 0 && Find(timeline->m_ID) == timeline)
        Release(timeline);
    else
        Recycle(timeline);
}

}  // namespace ks::timeline
