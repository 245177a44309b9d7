#include "game/gameplay/camera/BodyBound.h"

#include <algorithm>
#include <array>
#include <limits>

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
    struct Gathered
    {
        bool used = false;
        Vec3 lowest;
        Vec3 highest;
    };
    // One more slot than joints, for the vertices no joint weighs on.
    std::array<Gathered, Skeleton::MaxJoints + 1> boxes{};
    const auto add = [&boxes](std::size_t slot, const Vec3& p)
    {
        Gathered& box = boxes[slot];
        box.lowest = box.used ? Vec3{std::min(box.lowest.x, p.x), std::min(box.lowest.y, p.y),
                                     std::min(box.lowest.z, p.z)}
                              : p;
        box.highest = box.used ? Vec3{std::max(box.highest.x, p.x), std::max(box.highest.y, p.y),
                                      std::max(box.highest.z, p.z)}
                               : p;
        box.used = true;
    };
    for (const MeshVertex& vertex : mesh.vertices)
    {
        const Vec3 p{vertex.position[0], vertex.position[1], vertex.position[2]};
        bool weighed = false;
        for (int i = 0; i < 4; ++i)
        {
            if (vertex.skinWeights[i] > 0.0f)
            {
                // The renderer reads a joint past the palette's end as its last one.
                add(std::min<std::size_t>(vertex.boneIds[i], Skeleton::MaxJoints - 1), p);
                weighed = true;
            }
        }
        if (!weighed)
        {
            add(Skeleton::MaxJoints, p);
        }
    }
    for (std::size_t slot = 0; slot < boxes.size(); ++slot)
    {
        if (boxes[slot].used)
        {
            myBoxes.push_back({slot == Skeleton::MaxJoints ? NoJoint : static_cast<std::uint32_t>(slot),
                               boxes[slot].lowest, boxes[slot].highest});
        }
    }
}

float BodyBound::ShareOfPicture(const Matrix& placement, const Matrix* palette, std::size_t paletteSize,
                                const Matrix& toClip, float nearPlane) const
{
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (const JointBox& box : myBoxes)
    {
        // Without a palette (or skinned without a joint, where the renderer has no skin matrix either) the
        // box is where the model has it.
        const bool posed = palette != nullptr && box.joint != NoJoint && box.joint < paletteSize;
        const Matrix toBoxClip = posed ? palette[box.joint] * placement * toClip : placement * toClip;
        std::array<Vec4, 8> corners;
        int beyondRight = 0;
        int beyondLeft = 0;
        int beyondTop = 0;
        int beyondBottom = 0;
        int nearer = 0;
        for (int i = 0; i < 8; ++i)
        {
            const Vec4 corner{(i & 1) != 0 ? box.highest.x : box.lowest.x,
                              (i & 2) != 0 ? box.highest.y : box.lowest.y,
                              (i & 4) != 0 ? box.highest.z : box.lowest.z, 1.0f};
            const Vec4 clip = corner * toBoxClip;
            corners[static_cast<std::size_t>(i)] = clip;
            beyondRight += clip.x > clip.w ? 1 : 0;
            beyondLeft += clip.x < -clip.w ? 1 : 0;
            beyondTop += clip.y > clip.w ? 1 : 0;
            beyondBottom += clip.y < -clip.w ? 1 : 0;
            nearer += clip.w < nearPlane ? 1 : 0;
        }
        // A box wholly beyond one side of the view (the box is convex) shows nowhere.
        if (beyondRight == 8 || beyondLeft == 8 || beyondTop == 8 || beyondBottom == 8 || nearer == 8)
        {
            continue;
        }
        if (nearer > 0)
        {
            return 1.0f;
        }
        for (const Vec4& clip : corners)
        {
            const float x = clip.x / clip.w;
            const float y = clip.y / clip.w;
            left = std::min(left, x);
            right = std::max(right, x);
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    // Within the picture, whose sides lie at -1 and 1 each way.
    const float width = std::clamp(right, -1.0f, 1.0f) - std::clamp(left, -1.0f, 1.0f);
    const float height = std::clamp(high, -1.0f, 1.0f) - std::clamp(low, -1.0f, 1.0f);
    return width > 0.0f && height > 0.0f ? width * height * 0.25f : 0.0f;
}
