#include "game/gameplay/camera/BodyBound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "engine/core/math/Vector4.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/Skeleton.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using Vec4 = CommonUtilities::Vector4<float>;
// An unskinned mesh's one box, posed by no joint.
constexpr std::uint32_t NoJoint = std::numeric_limits<std::uint32_t>::max();
}  // namespace

void BodyBound::Build(const Mesh& mesh)
{
    if (myMesh == &mesh)
    {
        return;
    }
    myMesh = &mesh;
    myBoxes.clear();
    // The joints that weigh on a vertex, in order (the renderer reads a joint past the palette's end as its
    // last one); none for a vertex no joint weighs on.
    using JointSet = std::array<std::uint32_t, 4>;
    std::map<JointSet, std::uint32_t> groups;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> boxOf;  // (group, joint) to its box
    for (const MeshVertex& vertex : mesh.vertices)
    {
        JointSet joints;
        joints.fill(NoJoint);
        std::size_t count = 0;
        for (int i = 0; i < 4; ++i)
        {
            const std::uint32_t joint = std::min<std::uint32_t>(vertex.boneIds[i], Skeleton::MaxJoints - 1);
            if (vertex.skinWeights[i] > 0.0f &&
                std::find(joints.begin(), joints.end(), joint) == joints.end())
            {
                joints[count++] = joint;
            }
        }
        std::sort(joints.begin(), joints.end());
        const std::uint32_t group =
            groups.emplace(joints, static_cast<std::uint32_t>(groups.size())).first->second;
        const Vec3 p{vertex.position[0], vertex.position[1], vertex.position[2]};
        for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
        {
            const auto [at, added] = boxOf.emplace(std::pair{group, joints[i]}, myBoxes.size());
            if (added)
            {
                myBoxes.push_back({joints[i], group, p, p});
                continue;
            }
            JointBox& box = myBoxes[at->second];
            box.lowest = {std::min(box.lowest.x, p.x), std::min(box.lowest.y, p.y),
                          std::min(box.lowest.z, p.z)};
            box.highest = {std::max(box.highest.x, p.x), std::max(box.highest.y, p.y),
                           std::max(box.highest.z, p.z)};
        }
    }
    std::stable_sort(myBoxes.begin(), myBoxes.end(),
                     [](const JointBox& a, const JointBox& b) { return a.group < b.group; });
    myRectangles.resize(groups.size());
    myEdges.resize(2 * groups.size());
    mySpans.resize(groups.size());
}

float BodyBound::ShareOfPicture(const Matrix& placement, const Matrix* palette, std::size_t paletteSize,
                                const Matrix& toClip, float nearPlane, const Picture& picture)
{
    // Rectangles in the picture's units from its top left: pixels, or, without a size, the picture as one
    // unit each way.
    const bool pixels = picture.width > 0 && picture.height > 0;
    const float width = pixels ? static_cast<float>(picture.width) : 1.0f;
    const float height = pixels ? static_cast<float>(picture.height) : 1.0f;
    const float cell = pixels ? static_cast<float>(picture.cell) : 0.0f;
    const auto outTo = [cell](float edge, bool up)
    {
        if (cell <= 0.0f)
        {
            return edge;
        }
        return (up ? std::ceil(edge / cell) : std::floor(edge / cell)) * cell;
    };
    myRectangleCount = 0;
    for (auto first = myBoxes.begin(); first != myBoxes.end();)
    {
        const auto last = std::find_if(
            first, myBoxes.end(), [group = first->group](const JointBox& box) { return box.group != group; });
        // Every corner of the group's boxes, posed by its joint: at most four boxes of eight.
        std::array<Vec4, 32> corners;
        std::size_t count = 0;
        for (auto box = first; box != last; ++box)
        {
            // Without a palette (or skinned without a joint, where the renderer has no skin matrix either)
            // the box is where the model has it.
            const bool posed = palette != nullptr && box->joint != NoJoint && box->joint < paletteSize;
            const Matrix toBoxClip = posed ? palette[box->joint] * placement * toClip : placement * toClip;
            for (int i = 0; i < 8; ++i)
            {
                const Vec4 corner{(i & 1) != 0 ? box->highest.x : box->lowest.x,
                                  (i & 2) != 0 ? box->highest.y : box->lowest.y,
                                  (i & 4) != 0 ? box->highest.z : box->lowest.z, 1.0f};
                corners[count++] = corner * toBoxClip;
            }
        }
        first = last;
        const auto all = [&corners, count](auto beyond) {
            return std::all_of(corners.begin(), corners.begin() + static_cast<std::ptrdiff_t>(count), beyond);
        };
        // Boxes wholly beyond one side of the view (their hull is too) show nowhere.
        if (all([](const Vec4& c) { return c.x > c.w; }) || all([](const Vec4& c) { return c.x < -c.w; }) ||
            all([](const Vec4& c) { return c.y > c.w; }) || all([](const Vec4& c) { return c.y < -c.w; }) ||
            all([nearPlane](const Vec4& c) { return c.w < nearPlane; }))
        {
            continue;
        }
        if (!all([nearPlane](const Vec4& c) { return c.w >= nearPlane; }))
        {
            return 1.0f;
        }
        Rectangle rectangle{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
        for (std::size_t i = 0; i < count; ++i)
        {
            const float x = corners[i].x / corners[i].w;
            const float y = corners[i].y / corners[i].w;
            rectangle = {std::min(rectangle.left, x), std::max(rectangle.right, x),
                         std::min(rectangle.low, y), std::max(rectangle.high, y)};
        }
        // In the picture's units (y down), out to the cells the rectangle touches, within the picture.
        rectangle = {std::clamp(outTo((rectangle.left + 1.0f) * 0.5f * width, false), 0.0f, width),
                     std::clamp(outTo((rectangle.right + 1.0f) * 0.5f * width, true), 0.0f, width),
                     std::clamp(outTo((1.0f - rectangle.high) * 0.5f * height, false), 0.0f, height),
                     std::clamp(outTo((1.0f - rectangle.low) * 0.5f * height, true), 0.0f, height)};
        if (rectangle.right > rectangle.left && rectangle.high > rectangle.low)
        {
            myRectangles[myRectangleCount++] = rectangle;
        }
    }
    return UnionArea() / (width * height);
}

float BodyBound::UnionArea()
{
    // Across the picture slab by slab between the rectangles' sides: in each, the rectangles that span it
    // cover the union of their heights.
    const std::size_t count = myRectangleCount;
    for (std::size_t i = 0; i < count; ++i)
    {
        myEdges[2 * i] = myRectangles[i].left;
        myEdges[2 * i + 1] = myRectangles[i].right;
    }
    const auto edges = myEdges.begin() + static_cast<std::ptrdiff_t>(2 * count);
    std::sort(myEdges.begin(), edges);
    float area = 0.0f;
    for (auto edge = myEdges.begin(); edge != edges && std::next(edge) != edges; ++edge)
    {
        const float from = *edge;
        const float to = *std::next(edge);
        if (to <= from)
        {
            continue;
        }
        std::size_t spans = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            if (myRectangles[i].left <= from && myRectangles[i].right >= to)
            {
                mySpans[spans++] = {myRectangles[i].low, myRectangles[i].high};
            }
        }
        const auto last = mySpans.begin() + static_cast<std::ptrdiff_t>(spans);
        std::sort(mySpans.begin(), last);
        float covered = 0.0f;
        float reached = std::numeric_limits<float>::lowest();
        for (auto span = mySpans.begin(); span != last; ++span)
        {
            covered += std::max(span->second - std::max(span->first, reached), 0.0f);
            reached = std::max(reached, span->second);
        }
        area += covered * (to - from);
    }
    return area;
}
