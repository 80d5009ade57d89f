// One playing skeleton: its pose at the current time of the current animation, and its draw.
#pragma once
#include <string>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"

class KS_SpineData;
struct spAnimation;
struct spSkeleton;

class KS_SpineInstance : public ks::base::K_Object {
public:
    KS_SpineInstance();
    ~KS_SpineInstance() override;
    // The data back to its pool, the skeleton disposed, every field to its start value.
    void Reset() override;

    // Poses the skeleton at the time and draws its region and mesh attachments: through
    // SpineDrawHook when set, else directly, under the current matrix times the draw matrix.
    // Nothing without skeleton or animation.
    void Draw();

    KS_SpineData* m_Data;  // one reference
    spSkeleton* m_Skeleton;
    ks::math::KSS_Vector3 m_Position;
    ks::math::KSS_Vector3 m_Scale;
    ks::math::KSS_Vector4 m_Colour;
    float m_Rotation;  // degrees about z
    bool m_FlipX;
    bool m_Loop;
    std::string m_AnimationName;
    spAnimation* m_Animation;
    float m_Time;
    float m_Duration;
    ks::math::KSS_Matrix4 m_Matrix;     // the draw matrix of the last Draw
    ks::math::KSS_Matrix4 m_Placement;  // scratch
};
