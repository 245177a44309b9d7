#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Mesh;

// How much of the picture a skinned body can cover, without drawing it: a box round the vertices each joint
// moves, taken in the bind pose once, is posed by that joint's palette entry every frame and projected, and
// the rectangles round the boxes' projections hold every pixel the body can draw; the area of their union
// bounds the body's. The vertices weighed by one set of several joints go into a box for each of them, taken
// together: the blend of a vertex's posed places lies within those boxes' hull, and so within the rectangle
// round all their corners. Boxes keep the bound tight where spheres round the joints would not (a
// leg's sphere is as wide as the leg is long), and the union where one rectangle round the whole body would
// not (arms spread wide leave most of that rectangle empty).
class BodyBound
{
public:
    using Matrix = CommonUtilities::Matrix4x4<float>;

    // The boxes of the mesh's vertices, by joint; a mesh without skin weights is one box, posed by the first
    // palette entry when there is a palette. Built again only when another mesh is handed in.
    void Build(const Mesh& mesh);
    const Mesh* GetMesh() const { return myMesh; }

    // The picture in pixels, and the cells whose every pixel counts as covered where any is (a screen door's
    // pattern): each rectangle grows out to the cells it touches. No size (0) measures the picture as such.
    struct Picture
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t cell = 0;
    };

    // The share of the picture (0 to 1) within the rectangles round the body's boxes, posed by the palette
    // (null: as modelled) and placed by the transform, projected by toClip (the camera's view and
    // projection). Part of the body in view and nearer than the near plane may cover any pixel: the whole
    // picture.
    float ShareOfPicture(const Matrix& placement, const Matrix* palette, std::size_t paletteSize,
                         const Matrix& toClip, float nearPlane, const Picture& picture);

private:
    struct JointBox
    {
        std::uint32_t joint = 0;
        // The boxes of the vertices of one set of joints share a group, and one rectangle; in group order.
        std::uint32_t group = 0;
        CommonUtilities::Vector3<float> lowest;
        CommonUtilities::Vector3<float> highest;
    };

    struct Rectangle
    {
        float left = 0.0f;
        float right = 0.0f;
        float low = 0.0f;
        float high = 0.0f;
    };
    // The area of the union of the frame's rectangles.
    float UnionArea();

    const Mesh* myMesh = nullptr;
    std::vector<JointBox> myBoxes;
    // The frame's work space, one entry (two edges) a group, sized once with the boxes.
    std::vector<Rectangle> myRectangles;
    std::size_t myRectangleCount = 0;
    std::vector<float> myEdges;
    std::vector<std::pair<float, float>> mySpans;
};
