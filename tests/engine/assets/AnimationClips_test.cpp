/*
 * Checks the clips MeshLibrary makes from an FBX file: a plain import, an import with a frame
 * window and speed, and the look-ups that keep clips by key. Since the spine's z equals the frame
 * number in the source, reading it from a clip tells which source frames were kept. Each test runs
 * with a new library between the importer's start and shutdown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"

namespace
{
namespace fs = std::filesystem;

// "Wave": 31 frames (0 to 30) at 30 frames per second, one second; the spine's local z is the frame number.
const std::string Wave = (fs::path(KIV_FBX_FIXTURE_DIR) / "rig.fbx").string();

// The library is a member, so it is constructed before SetUp and destroyed after TearDown, when
// the importer has already been shut down.
class AnimationClips : public testing::Test
{
protected:
    void SetUp() override { ModelImporter::Initialize(); }
    void TearDown() override { ModelImporter::Shutdown(); }

    // Reads the z translation from the matrix's fourth row. Both at calls throw for a missing
    // frame or joint, which fails the test instead of reading out of bounds.
    static float SpineZ(const Mesh::Animation& clip, std::size_t frame)
    {
        return clip.Frames.at(frame).at("Spine")(3, 2);
    }

    Kiv::MeshLibrary library;
};

TEST_F(AnimationClips, ImportKeepsEveryFrameAndLeavesPlaybackSettingsNew)
{
    const std::shared_ptr<Mesh::Animation> clip = library.ImportAnimation(Wave);
    ASSERT_NE(clip, nullptr);
    // 31 frames have 30 steps between them, which at 30 per second makes the duration exactly one
    // second.
    ASSERT_EQ(clip->Frames.size(), 31u);
    EXPECT_FLOAT_EQ(clip->Duration, 1.0f);
    EXPECT_EQ(clip->FrameRate, 30.0f);
    EXPECT_FALSE(clip->IsLooping);
    EXPECT_TRUE(clip->Name.empty());
    EXPECT_TRUE(clip->FrameEvents.empty());
    EXPECT_FALSE(clip->HasCancelThresholdFrame);
    EXPECT_FALSE(clip->HasLoopStartFrame);
    EXPECT_EQ(clip->Frames[0].size(), 3u) << "local transforms of the three joints";
    for (std::size_t f : {0u, 17u, 30u})
    {
        EXPECT_NEAR(SpineZ(*clip, f), static_cast<float>(f), 1e-4f);
    }
    // The first clip is still held here, so its address cannot be reused and differing pointers
    // prove a second object.
    EXPECT_NE(library.ImportAnimation(Wave), clip) << "every import makes a new clip";
    EXPECT_TRUE(Mesh::Animation{}.IsLooping) << "a clip made in code loops until told otherwise";
}

TEST_F(AnimationClips, FrameWindowsAndSpeeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        // Three pairs of a flag and its value: speed, first frame, last frame. A value counts only
        // when its flag is true. Both ends are included, so 10 to 20 keeps 11 frames; an end of
        // 100 stops at frame 30, so 25 to 100 keeps 6.
        AnimationOverrides overrides;
        std::size_t frames;
        float firstZ;
        // One second divided by the speed, while the frame rate is 30 times the speed: 0.5 gives 2
        // seconds at 15, even though that row's window keeps just two frames.
        float duration;
        float frameRate;
    } cases[] = {
        {"nothing given", {}, 31, 0, 1.0f, 30},
        {"10 to 20", {false, 1, true, 10, true, 20}, 11, 10, 1.0f, 30},
        {"up to 5", {false, 1, false, 0, true, 5}, 6, 0, 1.0f, 30},
        {"from 50 of 31", {false, 1, true, 50, false, 0}, 0, 0, 1.0f, 30},
        {"20 to 10", {false, 1, true, 20, true, 10}, 0, 0, 1.0f, 30},
        {"end past the last", {false, 1, true, 25, true, 100}, 6, 25, 1.0f, 30},
        {"last frame only", {false, 1, true, 30, true, 30}, 1, 30, 1.0f, 30},
        {"speed 2", {true, 2.0f, false, 0, false, 0}, 31, 0, 0.5f, 60},
        {"speed 0.5 and window", {true, 0.5f, true, 1, true, 2}, 2, 1, 2.0f, 15},
        // Speeds that would stop or reverse time, or are not numbers, count as not given.
        {"speed 0", {true, 0.0f, false, 0, false, 0}, 31, 0, 1.0f, 30},
        {"speed -1", {true, -1.0f, false, 0, false, 0}, 31, 0, 1.0f, 30},
        {"speed NaN", {true, nan, false, 0, false, 0}, 31, 0, 1.0f, 30},
        {"speed infinite", {true, inf, false, 0, false, 0}, 31, 0, 1.0f, 30},
    };
    for (const Case& c : cases)
    {
        // Names the row in failure messages. A failed ASSERT leaves the whole test, so the rows
        // after it do not run.
        SCOPED_TRACE(c.what);
        const std::shared_ptr<Mesh::Animation> clip = library.ImportAnimationWithOverrides(Wave, c.overrides);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->Frames.size(), c.frames);
        // A window that selects nothing still gives a clip, but one without frames to read; frames
        // - 1 would also wrap around at zero.
        if (c.frames > 0)
        {
            EXPECT_NEAR(SpineZ(*clip, 0), c.firstZ, 1e-4f);
            EXPECT_NEAR(SpineZ(*clip, c.frames - 1), c.firstZ + static_cast<float>(c.frames - 1), 1e-4f);
        }
        EXPECT_FLOAT_EQ(clip->Duration, c.duration) << "the window never changes the duration";
        EXPECT_FLOAT_EQ(clip->FrameRate, c.frameRate);
        EXPECT_FALSE(clip->IsLooping);
    }
}

TEST_F(AnimationClips, CacheSharesByNameAndPathAndRetriesFailures)
{
    AnimationOverrides fast;
    fast.HasAnimationSpeed = true;
    fast.AnimationSpeed = 2.0f;

    // Whichever look-up imports first decides the clip for both.
    const std::shared_ptr<Mesh::Animation> plain = library.GetAnimation("Wave", Wave);
    ASSERT_NE(plain, nullptr);
    // The key is already present, so the overrides are ignored and the duration stays at one
    // second.
    EXPECT_EQ(library.GetAnimationWithOverrides("Wave", Wave, fast), plain);
    EXPECT_FLOAT_EQ(plain->Duration, 1.0f);
    // A new name makes a new key for the same path, so this look-up imports with speed 2. The
    // plain look-up below then gets the sped-up clip.
    const std::shared_ptr<Mesh::Animation> quick = library.GetAnimationWithOverrides("Quick", Wave, fast);
    ASSERT_NE(quick, nullptr);
    EXPECT_NE(quick, plain);
    EXPECT_FLOAT_EQ(quick->Duration, 0.5f);
    EXPECT_EQ(library.GetAnimation("Quick", Wave), quick);

    // Settings written into a cached clip are seen by every user of its key.
    plain->IsLooping = true;
    EXPECT_TRUE(library.GetAnimation("Wave", Wave)->IsLooping);

    // The key is the name and the path written one after the other.
    const std::string folder = Wave.substr(0, Wave.size() - 7);  // "<dir>/", then "rig.fbx"
    // Moves one character from the path to the name. If the folder were "/a/", both calls would
    // join to "Wave/a/rig.fbx". That key is cached already, so the shortened path is never opened.
    EXPECT_EQ(library.GetAnimation("Wave" + folder.substr(0, 1), folder.substr(1) + "rig.fbx"),
              library.GetAnimation("Wave", folder + "rig.fbx"));

    // A failed import stores nothing, so the next look-up imports again.
    const fs::path dir = fs::path(testing::TempDir()) / "clip_cache_retry";
    // A run that stopped at an ASSERT may have left later.fbx behind, which would make the
    // look-ups that must fail succeed.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string later = (dir / "later.fbx").string();
    EXPECT_EQ(library.GetAnimation("Later", later), nullptr);
    EXPECT_EQ(library.GetAnimationWithOverrides("Later", later, fast), nullptr);
    fs::copy_file(Wave, later);
    const std::shared_ptr<Mesh::Animation> found = library.GetAnimationWithOverrides("Later", later, fast);
    ASSERT_NE(found, nullptr);
    // 30 times speed 2: the overrides are applied by this import, as neither failed look-up left
    // an entry under the key.
    EXPECT_FLOAT_EQ(found->FrameRate, 60.0f);
    fs::remove_all(dir);

    const fs::path fixtures = KIV_FBX_FIXTURE_DIR;
    // The name stays "X", but each path makes its own key. The cached look-up and the direct
    // import must both give null.
    for (const char* failing : {"no_joints.fbx", "skeleton_only.fbx", "not_fbx.fbx", "missing.fbx"})
    {
        EXPECT_EQ(library.GetAnimation("X", (fixtures / failing).string()), nullptr) << failing;
        EXPECT_EQ(library.ImportAnimation((fixtures / failing).string()), nullptr) << failing;
    }
}
}  // namespace
