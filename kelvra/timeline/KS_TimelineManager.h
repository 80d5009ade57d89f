// The pool of timelines, shared by the path key of their file.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"

namespace ks::timeline {

class KS_Timeline;

class KS_TimelineManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_TimelineManager> {
public:
    // The shared timeline of that file with one more reference. A file that cannot be read
    // gives a timeline of its own, not shared and holding no reference: give it back with
    // Recycle (Give does the right thing for both).
    KS_Timeline* Load(const char* path);
    // Gives back what Load handed out: a shared timeline loses one reference, an unshared one
    // returns to the free stack. Null is ignored.
    void Give(KS_Timeline* timeline);
};

}  // namespace ks::timeline
