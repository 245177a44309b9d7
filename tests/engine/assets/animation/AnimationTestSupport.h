#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/animation/AnimationLayer.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/render/Mesh.h"
#include "engine/render/Skeleton.h"
#include "tests/support/LogCapture.h"

namespace AnimationTest
{
using Matrix = CommonUtilities::Matrix4x4<float>;

Matrix Translation(float x, float y, float z);

// Root(0) > Hips(1) > { Spine(2) > { Head(3), Arm(4) }, Leg(5) }. Each joint binds at a translation of its
// own; Head carries the socket "head_socket" at (0, 5, 0) and Arm the socket "hand_skt".
Skeleton MakeSkeleton();
// The bind translation of each joint in model space.
CommonUtilities::Vector3<float> BindPosition(std::size_t joint);

// How far a skinning palette entry computed from poses that passed `passes` times through being taken
// apart and put back together (sampled clips: once; blended layers: twice) may be from the exact one,
// from the estimate's bound: an axis element errs by the per-pass error once per joint between it and the
// root; the image of a point errs at each of those joints by the per-pass error times the point's distance
// from that joint (the joints' places taken from the palette, the bind places from the skeleton); and the
// matrix products round a few times per level. `image` is where the entry takes the point in model space
// (for elements 12 to 14, the model's origin).
struct PaletteTolerance
{
    float axis = 0.0f;
    float image = 0.0f;
};
PaletteTolerance PaletteToleranceOf(const Skeleton& skeleton, const Matrix* palette, std::size_t joint,
                                    const CommonUtilities::Vector3<float>& image, int passes);

// A clip of every joint of MakeSkeleton: frame f of joint j is Translation(marker + f, j, 0), so the x of
// any joint tells the clip (marker) and the frame.
std::shared_ptr<Mesh::Animation> MakeClip(float marker, std::size_t frameCount, float frameRate,
                                          bool looping);

// Clips by entry name for layers and animators, standing in for the FBX clip cache: entries with the
// same name and path get the same clip, as from the cache.
class ClipShelf
{
public:
    void Put(const std::string& name, std::shared_ptr<Mesh::Animation> clip)
    {
        clips[name] = std::move(clip);
    }
    AnimationLayer::ClipLookup Lookup();
    // What the layers asked for: "name|overrides-or-plain".
    std::vector<std::string> requests;

private:
    std::map<std::string, std::shared_ptr<Mesh::Animation>> clips;
};

// A scratch asset root with files written by the test.
class ScratchAssets
{
public:
    ScratchAssets();
    ~ScratchAssets();
    void Write(const std::string& assetText, const std::string& text) const;

    std::filesystem::path root;

private:
    std::filesystem::path savedRoot;
};

// Log lines written while the capture lives.
using KivTest::LogCapture;
}  // namespace AnimationTest
