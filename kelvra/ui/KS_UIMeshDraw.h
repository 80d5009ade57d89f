// The drawable instance of a node's mesh: the node's local and world matrices and the texture
// rectangle of the frame shown.
#pragma once

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"

namespace ks::ui {

class KS_UIMesh;

class KS_UIMeshDraw : public ks::base::K_Object {
public:
    KS_UIMeshDraw();
    ~KS_UIMeshDraw() override;
    // Pool reuse: Release.
    void Reset() override;

    // No mesh, both matrices identity; the texture rectangle stays.
    void Init();
    // Forgets the mesh (the node's model owns it).
    void Release();
    // Attaches the mesh and takes its texture rectangle; null attaches nothing.
    void Create(KS_UIMesh* mesh);
    KS_UIMesh* GetMesh() const { return m_Mesh; }

    // The local matrix from position, scale and rotation (radians; about x, then y, then z),
    // loaded as a new modelview entry: the caller pops it after the node.
    void Transform(const float position[3], const float scale[3], const float rotation[3]);
    // The box (left, top, right, bottom) of the mesh's four corners under the world matrix;
    // false without out pointer, mesh or positions.
    bool GetBounds(float* out) const;
    // The box of a mesh's four corners under the matrix, with or without its translation; a
    // null mesh counts as four corners at the origin.
    static void Corner_Box(const KS_UIMesh* mesh, const ks::math::KSS_Matrix4& matrix, bool translate,
                           float out[4]);

    KS_UIMesh* m_Mesh;  // not owned
    ks::math::KSS_Matrix4 m_LocalMatrix;  // translation x rotation x scale of the node
    ks::math::KSS_Matrix4 m_WorldMatrix;  // the matrix the mesh is drawn under
    float m_TexRect[4];                   // U0, V0, U1, V1 of the frame shown
};

}  // namespace ks::ui
