#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Mesh;

// How much of the picture a skinned body can cover, without drawing it: a box round the vertices each joint
// moves, taken in the bind pose once, is posed by that joint's palette entry every frame and projected, and
// the rectangle round the projections holds every pixel the body can draw. A vertex weighed by several joints
// goes into the box of each of them: the blend of its posed places lies within the boxes' hull, and so within
// the rectangle. Boxes keep the bound tight where spheres round the joints would not (a leg's sphere is as
// wide as the leg is long).
class BodyBound
{
public:
    using Matrix = CommonUtilities::Matrix4x4<float>;

    // The boxes of the mesh's vertices, by joint; a mesh without skin weights is one box, posed by the first
    // palette entry when there is a palette. Built again only when another mesh is handed in.
    void Build(const Mesh& mesh);
    const Mesh* GetMesh() const { return myMesh; }

    // The share of the picture (0 to 1) within the rectangle round the body, posed by the palette (null: as
    // modelled) and placed by the transform, projected by toClip (the camera's view and projection). Part
    // of the body in view and nearer than the near plane may cover any pixel: the whole picture.
    float ShareOfPicture(const Matrix& placement, const Matrix* palette, std::size_t paletteSize,
                         const Matrix& toClip, float nearPlane) const;

private:
    struct JointBox
    {
        std::uint32_t joint = 0;
        CommonUtilities::Vector3<float> lowest;
        CommonUtilities::Vector3<float> highest;
    };

    const Mesh* myMesh = nullptr;
    std::vector<JointBox> myBoxes;
};
