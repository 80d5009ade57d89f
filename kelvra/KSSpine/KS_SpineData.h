// One skeleton file's data with its atlas, shared by every instance that plays it.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "base/K_Object.h"

struct spAnimation;
struct spAtlas;
struct spSkeletonData;

// What one instance of a skeleton touches: the bones and slots its skeleton holds, the most
// timelines one of the animations applies to it each frame, and the vertices and indices the
// draw makes for every attachment of every skin (a slot draws one of them at a time).
struct KSS_SpineCounts {
    int32_t m_Bones = 0;
    int32_t m_Slots = 0;
    int32_t m_Timelines = 0;
    int64_t m_Vertices = 0;
    int64_t m_Indices = 0;
};

class KS_SpineData : public ks::base::K_Object {
public:
    KS_SpineData();
    // Release, then the maps go.
    ~KS_SpineData() override;
    // Release: back in the pool it holds nothing.
    void Reset() override;

    // Reads the skeleton file (binary when its path contains ".skel", else JSON) against the
    // atlas; false when a reader already exists, the atlas cannot be had or the file not read.
    bool Load(const char* skeletonPath, const char* atlasPath);
    // The reader, the skeleton data and the atlas reference given back; the maps emptied.
    void Release();
    // The animation of that name, or null.
    spAnimation* FindAnimation(const char* name) const;
    // Why the last Load failed (the reader's text), or empty.
    const std::string& GetError() const { return m_Error; }

    void* m_Loader;  // spSkeletonJson* or spSkeletonBinary*, by m_IsJson
    spSkeletonData* m_SkeletonData;
    spAtlas* m_Atlas;  // one reference
    std::map<std::string, int32_t> m_SkinNames;
    std::map<std::string, int32_t> m_AnimationNames;
    bool m_IsJson;
    std::string m_Error;
    KSS_SpineCounts m_Counts;  // of the skeleton data Load read; zero without

private:
    void DisposeLoader();
};
