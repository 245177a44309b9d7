/*
 * Builds what the animation tests share: a six-joint skeleton, clips whose translations name clip,
 * frame and joint, a clip lookup that records its requests, a scratch asset root and the error
 * bound for palette checks. Clips and skeleton agree by joint name, and the tests' hand-computed
 * numbers rest on both. A scratch root swaps the global EngineAssetRoot while it lives, so nested
 * ones must end in the reverse order of their creation.
 */
#include "AnimationTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include "engine/assets/AssetRoots.h"
#include "tests/support/EstimateBounds.h"

namespace AnimationTest
{
namespace fs = std::filesystem;

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    m.SetPosition({x, y, z});
    return m;
}

// Walks from the joint up to the root, since an error in an ancestor's pose carries into the
// joint's entry; parent -1 ends the walk. For Head (3) it visits 3, 2, 1 and 0, so levels is 4 and
// rounding is 40 times kRounding.
PaletteTolerance PaletteToleranceOf(const Skeleton& skeleton, const Matrix* palette, std::size_t joint,
                                    const CommonUtilities::Vector3<float>& image, int passes)
{
    const float perLevel = EstimateBounds::RecomposedVectorError(passes);
    PaletteTolerance tolerance;
    float distances = 0.0f;
    float magnitudes = image.Length();
    int levels = 0;
    for (auto k = static_cast<std::int32_t>(joint); k >= 0;
         k = skeleton.joints[static_cast<std::size_t>(k)].parent)
    {
        const auto index = static_cast<std::size_t>(k);
        // The skin stores the inverse bind matrix transposed.
        const auto bind = skeleton.joints[index].inverseBindMatrix.Transpose().GetInverse().GetPosition();
        // The entry takes a point from the bind pose to the current one, so the joint's own bind
        // position lands where the joint now stands.
        const auto place = palette[index].TransformPoint(bind);
        distances += (image - place).Length();
        magnitudes += place.Length();
        ++levels;
    }
    // A 4x4 product rounds each element a few times, relative to the largest terms summed.
    const float rounding = 8.0f * static_cast<float>(levels + 1) * EstimateBounds::kRounding;
    const float compounded = std::pow(1.0f + perLevel, static_cast<float>(levels));
    tolerance.axis = (compounded - 1.0f) + rounding;
    tolerance.image = perLevel * distances * compounded + rounding * magnitudes;
    return tolerance;
}

CommonUtilities::Vector3<float> BindPosition(std::size_t joint)
{
    return {0.0f, 10.0f * static_cast<float>(joint), static_cast<float>(joint)};
}

Skeleton MakeSkeleton()
{
    struct Row
    {
        const char* name;
        std::int32_t parent;
        std::vector<std::int32_t> children;
    };
    // A row's place is its joint index, which parent and children refer to; parents stand before
    // their children.
    const Row rows[] = {{"Root", -1, {1}}, {"Hips", 0, {2, 5}}, {"Spine", 1, {3, 4}},
                        {"Head", 2, {}},   {"Arm", 2, {}},      {"Leg", 1, {}}};
    Skeleton skeleton;
    for (const Row& row : rows)
    {
        Joint joint;
        joint.name = row.name;
        joint.parent = row.parent;
        joint.children = row.children;
        // The skin stores the inverse of the bind transform transposed; a bind translation p inverts to -p.
        const CommonUtilities::Vector3<float> p = BindPosition(skeleton.joints.size());
        joint.inverseBindMatrix = Translation(-p.x, -p.y, -p.z).Transpose();
        skeleton.jointIndex.emplace(joint.name, skeleton.joints.size());
        skeleton.joints.push_back(std::move(joint));
    }
    skeleton.joints[3].sockets.push_back("head_socket");
    skeleton.sockets.emplace("head_socket", Skeleton::Socket{"head_socket", Translation(0.0f, 5.0f, 0.0f)});
    skeleton.joints[4].sockets.push_back("hand_skt");
    skeleton.sockets.emplace("hand_skt", Skeleton::Socket{"hand_skt", Translation(1.0f, 0.0f, 0.0f)});
    return skeleton;
}

// frameCount must be at least 1, as the subtraction below is unsigned. Twenty frames at 10 per
// second last 1.9 seconds.
std::shared_ptr<Mesh::Animation> MakeClip(float marker, std::size_t frameCount, float frameRate, bool looping)
{
    static const Skeleton skeleton = MakeSkeleton();
    auto clip = std::make_shared<Mesh::Animation>();
    clip->FrameRate = frameRate;
    clip->Duration = static_cast<float>(frameCount - 1) / frameRate;  // first to last frame, as imported
    clip->IsLooping = looping;
    for (std::size_t f = 0; f < frameCount; ++f)
    {
        auto& frame = clip->Frames.emplace_back();
        for (std::size_t j = 0; j < skeleton.joints.size(); ++j)
        {
            frame[skeleton.joints[j].name] =
                Translation(marker + static_cast<float>(f), static_cast<float>(j), 0.0f);
        }
    }
    return clip;
}

// The lookup points to this shelf, which must outlive it. A request is noted before the search, so
// a name without a clip shows up in requests too and yields null.
AnimationLayer::ClipLookup ClipShelf::Lookup()
{
    return [this](const ClipSetEntry& entry, const std::string&) -> std::shared_ptr<Mesh::Animation>
    {
        requests.push_back(entry.Name + (entry.HasOverrides ? "|overrides" : "|plain"));
        const auto it = clips.find(entry.Name);
        return it == clips.end() ? nullptr : it->second;
    };
}

ScratchAssets::ScratchAssets() : savedRoot(EngineAssetRoot)
{
    static std::atomic<int> counter{0};
    // The process id keeps apart test processes run side by side, the counter several roots within
    // one process.
    root = fs::temp_directory_path() /
           ("kiv_animation_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)));
    fs::remove_all(root);
    fs::create_directories(root);
    EngineAssetRoot = root;
}

ScratchAssets::~ScratchAssets()
{
    EngineAssetRoot = savedRoot;
    fs::remove_all(root);
}

void ScratchAssets::Write(const std::string& assetText, const std::string& text) const
{
    const fs::path path = root / assetText;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so a reader that opens the file
    // next finds the whole text.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace AnimationTest
