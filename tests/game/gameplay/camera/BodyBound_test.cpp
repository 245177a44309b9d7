#include "game/gameplay/camera/BodyBound.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/world/components/PerspectiveProjection.h"

// How much of the picture a posed body can cover, against shares worked out by hand: a camera at the origin
// looking along +z with a square picture 90 degrees across, so that a point (x, y, z) lands at (x / z, y / z)
// in a picture whose sides lie at -1 and 1, four square units in all.
namespace
{
using Matrix = CommonUtilities::Matrix4x4<float>;
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float NearPlane = 1.0f;
// Quotients and products of a few floats near 1.
constexpr float SameShare = 1e-5f;

struct Piece
{
    Vec3 lowest;
    Vec3 highest;
    // The joints that weigh on its corners, each by the same share; none: unskinned.
    std::vector<std::uint32_t> joints;
};

struct Case
{
    const char* name;
    std::vector<Piece> pieces;
    // Each joint's palette entry: a move by this much.
    std::array<Vec3, 2> moves;
    float share;
    // The actor's transform: a move by this much.
    Vec3 placed;
    BodyBound::Picture picture;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class BodyBoundShare : public testing::TestWithParam<Case>
{
};

TEST_P(BodyBoundShare, IsTheUnionOfItsJointsRectangles)
{
    const Case& c = GetParam();
    Mesh mesh;
    for (const Piece& piece : c.pieces)
    {
        for (int corner = 0; corner < 8; ++corner)
        {
            MeshVertex vertex;
            vertex.position[0] = (corner & 1) != 0 ? piece.highest.x : piece.lowest.x;
            vertex.position[1] = (corner & 2) != 0 ? piece.highest.y : piece.lowest.y;
            vertex.position[2] = (corner & 4) != 0 ? piece.highest.z : piece.lowest.z;
            for (std::size_t i = 0; i < piece.joints.size(); ++i)
            {
                vertex.boneIds[i] = piece.joints[i];
                vertex.skinWeights[i] = 1.0f / static_cast<float>(piece.joints.size());
            }
            mesh.vertices.push_back(vertex);
        }
    }
    std::array<Matrix, 2> palette{Matrix::CreateTranslation(c.moves[0]),
                                  Matrix::CreateTranslation(c.moves[1])};
    const Matrix projection = PerspectiveProjection::BuildMatrix(90.0f, NearPlane, 1000.0f, 1.0f, 1.0f);

    BodyBound bound;
    bound.Build(mesh);
    EXPECT_NEAR(bound.ShareOfPicture(Matrix::CreateTranslation(c.placed), palette.data(), palette.size(),
                                     projection, NearPlane, c.picture),
                c.share, SameShare);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyBoundShare,
    testing::Values(
        // A 2 x 2 face 10 ahead: 0.2 by 0.2 of the picture's 2 by 2.
        Case{"one joint's box", {{{-1, -1, 10}, {1, 1, 12}, {0}}}, {}, 0.01f},
        // Moved 10 further by its joint: half as wide and high.
        Case{"posed by its joint", {{{-1, -1, 10}, {1, 1, 12}, {0}}}, {Vec3{0, 0, 10}, Vec3{}}, 0.0025f},
        Case{"placed by the actor", {{{-1, -1, 10}, {1, 1, 12}, {0}}}, {}, 0.0025f, {0, 0, 10}},
        // On a picture of 40 x 40 pixels, pixels 18 to 22 each way: the screen door's cells of 4 pixels
        // touched, 16 to 24, 64 of 1600 pixels.
        Case{
            "in whole cells of a screen door", {{{-1, -1, 10}, {1, 1, 12}, {0}}}, {}, 0.04f, {}, {40, 40, 4}},
        // A bar 1.0 by 0.1 and a post 0.1 by 0.55 crossing it: 0.145 between them, not the 0.55 of the
        // rectangle round both.
        Case{"arms spread: the union of the joints' rectangles",
             {{{-5, -0.5f, 10}, {5, 0.5f, 10}, {0}}, {{-0.5f, -5, 10}, {0.5f, 0.5f, 10}, {1}}},
             {},
             0.145f / 4.0f},
        // Corners halfway between a joint that stays and one that moves 2 across: the rectangle round both
        // places, 0.4 by 0.2 (the box in between is where the blend draws it).
        Case{"blended between two joints",
             {{{-1, -1, 10}, {1, 1, 10}, {0, 1}}},
             {Vec3{}, Vec3{2, 0, 0}},
             0.02f},
        Case{"unskinned", {{{-1, -1, 10}, {1, 1, 12}, {}}}, {Vec3{0, 0, 10}, Vec3{}}, 0.01f},
        // Across the near plane in view: it may cover any pixel.
        Case{"in view within the near plane", {{{-1, -1, 0.5f}, {1, 1, 5}, {0}}}, {}, 1.0f},
        Case{"behind the camera", {{{-1, -1, -12}, {1, 1, -10}, {0}}}, {}, 0.0f},
        // Across the near plane but wholly beyond the picture's right side: nowhere.
        Case{"beside the view across the near plane", {{{20, -1, -1}, {30, 1, 5}, {0}}}, {}, 0.0f},
        // Half of it beyond the right side: only what the picture holds.
        Case{"cut by the picture's side", {{{5, -1, 10}, {15, 1, 10}, {0}}}, {}, 0.5f * 0.2f / 4.0f}),
    [](const testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });
}  // namespace
