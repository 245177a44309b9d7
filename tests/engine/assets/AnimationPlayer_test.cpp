#include "engine/assets/AnimationPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/world/Actor.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Mat = CommonUtilities::Matrix4x4<float>;

// Root (0) > Arm (1) > Hand (2), and Leg (3) under the root.
Skeleton MakePlayerSkeleton()
{
    Skeleton skeleton;
    const char* names[] = {"Root", "Arm", "Hand", "Leg"};
    const std::int32_t parents[] = {-1, 0, 1, 0};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        Joint joint;
        joint.name = names[i];
        joint.parent = parents[i];
        skeleton.joints.push_back(joint);
        skeleton.jointIndex.emplace(names[i], static_cast<std::size_t>(i));
    }
    skeleton.joints[0].children = {1, 3};
    skeleton.joints[1].children = {2};
    return skeleton;
}

// A clip whose every joint sits at x = frame number in frame f.
std::shared_ptr<Mesh::Animation> MakePlayerClip(std::size_t frames, float frameRate, bool looping)
{
    auto clip = std::make_shared<Mesh::Animation>();
    clip->FrameRate = frameRate;
    clip->Duration = static_cast<float>(frames) / frameRate;
    clip->IsLooping = looping;
    for (std::size_t f = 0; f < frames; ++f)
    {
        const Mat at = Mat::CreateTranslation({static_cast<float>(f), 0, 0});
        clip->Frames.push_back({{"Root", at}, {"Arm", at}, {"Hand", at}, {"Leg", at}});
    }
    return clip;
}

// A sampled pose against its expected matrix: the axes (rows 0 to 2) after `passes` trips through being
// taken apart and put back together (0: never sampled, exact), within what the estimate's bound allows;
// the translation, only interpolated, within `translation` (the frame position's rounding).
void ExpectMatrix(const Mat& actual, const Mat& expected, int passes, float translation, const char* what)
{
    for (std::size_t i = 0; i < 16; ++i)
    {
        const std::size_t row = i / 4;
        const float rowLength = expected.GetRow(static_cast<int>(row)).Length();
        const float tolerance = row < 3 ? EstimateBounds::RecomposedAxisTolerance(rowLength, passes) +
                                              4.0f * EstimateBounds::kRounding * rowLength
                                        : translation;
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", element " << i;
    }
}

class AnimationPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        listener = Kiv::Event::Subscribe<Kiv::Event::AnimationEvent>(
            [this](const Kiv::Event::AnimationEvent& event)
            {
                EXPECT_EQ(event.actor, &actor);
                raised.push_back(event.eventName);
            });
    }
    void TearDown() override { Kiv::Event::Unsubscribe<Kiv::Event::AnimationEvent>(listener.get()); }

    // A running player of the clip, sampling from the root.
    AnimationPlayer& Play(std::shared_ptr<Mesh::Animation> clip)
    {
        player.SetAnimation(std::move(clip), 0);
        player.ClearFinished();
        return player;
    }

    Actor actor;
    Skeleton skeleton = MakePlayerSkeleton();
    AnimationPlayer player{&actor, skeleton};
    std::vector<std::string> raised;
    std::shared_ptr<Kiv::EventListener<Kiv::Event::AnimationEvent>> listener;
};

TEST_F(AnimationPlayerTest, PoseBetweenTwoFramesMatchesHandComputedMatrices)
{
    auto clip = MakePlayerClip(2, 30.0f, true);
    clip->Frames[0]["Arm"] = Mat();
    // Scale 2, a quarter turn about y (right axis onto +z), then moved to (10, 20, 30).
    clip->Frames[1]["Arm"] = Mat({0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0, 10, 20, 30, 1});
    player.SetAnimation(clip, 1);
    player.ClearFinished();
    player.Update(1.0f / 60.0f);
    EXPECT_EQ(player.GetCurrentFrame(), 0u);
    EXPECT_NEAR(player.GetFramePosition(), 0.5f, 1e-5f);

    // Halfway: scale 1.5, an eighth of a turn, half the way.
    const float c = 1.5f * std::cos(0.78539816f);
    ExpectMatrix(player.GetPose()[1], Mat({c, 0, c, 0, 0, 1.5f, 0, 0, -c, 0, c, 0, 5, 10, 15, 1}), 1, 2e-3f,
                 "arm");
    ExpectMatrix(player.GetPose()[2], Mat::CreateTranslation({0.5f, 0, 0}), 1, 1e-3f, "hand, below the arm");
    ExpectMatrix(player.GetPose()[0], Mat(), 0, 0.0f, "root, above the sampled joint");
    ExpectMatrix(player.GetPose()[3], Mat(), 0, 0.0f, "leg, outside the subtree");
}

TEST_F(AnimationPlayerTest, BoundPlayerOnlySamplesUntilCleared)
{
    player.SetAnimation(MakePlayerClip(10, 10.0f, false), 0);
    player.Update(0.55f);
    EXPECT_EQ(player.GetElapsed(), 0.0f);
    EXPECT_EQ(player.GetCurrentFrame(), 0u);
    ExpectMatrix(player.GetPose()[2], Mat(), 1, 1e-3f, "frame 0 sampled");
    player.ClearFinished();
    player.Update(0.55f);
    EXPECT_EQ(player.GetCurrentFrame(), 5u);
    ExpectMatrix(player.GetPose()[2], Mat::CreateTranslation({5.5f, 0, 0}), 1, 1e-3f,
                 "between frames 5 and 6");
}

TEST_F(AnimationPlayerTest, EventsFireOnceOnTheirFrameAndNeverWhenSteppedOver)
{
    auto clip = MakePlayerClip(10, 30.0f, false);
    clip->FrameEvents = {{0, "Zero"}, {1, "One"}, {2, "Two"}, {3, "Three"}, {3, "AlsoThree"}, {9, "Last"}};
    Play(clip);
    struct Step
    {
        float dt;
        std::uint64_t frameAfter;
        std::vector<std::string> raisedSoFar;
    } steps[] = {
        {0.11f, 3, {"Zero"}},                       // frames 1 and 2 are stepped over
        {0.0f, 3, {"Zero", "Three", "AlsoThree"}},  // raised at the start of the next update, in order
        {0.0f, 3, {"Zero", "Three", "AlsoThree"}},  // once per pass
        {0.2f, 9, {"Zero", "Three", "AlsoThree"}},  // to the last frame
        {0.01f, 9, {"Zero", "Three", "AlsoThree", "Last"}},  // raised before the end is reached
        {0.5f, 9, {"Zero", "Three", "AlsoThree", "Last"}},   // finished: nothing more
    };
    for (const Step& step : steps)
    {
        player.Update(step.dt);
        EXPECT_EQ(player.GetCurrentFrame(), step.frameAfter) << step.dt;
        EXPECT_EQ(raised, step.raisedSoFar) << step.dt;
    }
    EXPECT_TRUE(player.IsFinished());

    // A rewind re-arms the events, but only a cleared player raises them.
    player.Reset();
    player.Update(0.0f);
    EXPECT_EQ(raised.size(), 4u);
    player.ClearFinished();
    player.Update(0.0f);
    EXPECT_EQ(raised.back(), "Zero");
}

TEST_F(AnimationPlayerTest, LoopingWrapsWithAndWithoutALoopStart)
{
    // 10 frames at 10 per second: one second a pass. The frame-0 event is raised on every pass.
    auto clip = MakePlayerClip(10, 10.0f, true);
    clip->FrameEvents = {{0, "Start"}};
    Play(clip);
    for (int i = 0; i < 4; ++i)
    {
        player.Update(0.25f);
    }
    EXPECT_EQ(player.GetCurrentFrame(), 0u);
    EXPECT_EQ(player.GetNextFrame(), 1u);
    EXPECT_NEAR(player.GetElapsed(), 0.0f, 1e-5f);
    EXPECT_FALSE(player.IsFinished()) << "a looping clip never finishes";
    player.Update(0.05f);
    EXPECT_EQ(raised, (std::vector<std::string>{"Start", "Start"}));

    // 40 frames at 40 per second restarting at frame 10: the time past the end is carried over.
    auto looped = MakePlayerClip(40, 40.0f, true);
    looped->HasLoopStartFrame = true;
    looped->LoopStartFrame = 10;
    Play(looped);
    player.Update(0.9f);
    player.Update(0.125f);
    EXPECT_EQ(player.GetCurrentFrame(), 10u);
    EXPECT_EQ(player.GetNextFrame(), 11u);
    EXPECT_EQ(player.GetFramePosition(), 10.0f);
    EXPECT_NEAR(player.GetElapsed(), 10.0f / 40.0f + 0.025f, 1e-5f);
    ExpectMatrix(player.GetPose()[0], Mat::CreateTranslation({10.0f, 0, 0}), 1, 1e-3f, "sampled at frame 10");
}

TEST_F(AnimationPlayerTest, EveryUpdateSamplesItsOwnFramePair)
{
    // Rotating, scaling and moving joints; the player reuses what it took apart of a frame for the
    // following updates, which must never show in the pose, through steps, skips, wraps and rewinds.
    auto clip = MakePlayerClip(12, 24.0f, true);
    clip->HasLoopStartFrame = true;
    clip->LoopStartFrame = 5;
    for (std::size_t f = 0; f < clip->Frames.size(); ++f)
    {
        const float a = 0.4f * static_cast<float>(f);
        clip->Frames[f]["Arm"] =
            Mat::Compose({1.0f + 0.1f * a, 1, 1},
                         CommonUtilities::Quaternion<float>::FromAxisAngle({0, 1, 0}, a), {a, 2 * a, 3});
        clip->Frames[f]["Hand"] = Mat::Compose(
            {1, 1, 1}, CommonUtilities::Quaternion<float>::FromAxisAngle({1, 0, 0}, -a), {0, a, 0});
    }
    Play(clip);
    const float deltas[] = {1.0f / 60, 1.0f / 60, 1.0f / 30, 0.11f, 0.0f, 1.0f / 144, 0.3f};
    for (int i = 0; i < 300; ++i)
    {
        if (i == 150)
        {
            player.Reset();
        }
        player.Update(deltas[static_cast<std::size_t>(i) % std::size(deltas)]);
        const std::uint64_t from = player.GetCurrentFrame();
        const std::uint64_t to = player.GetNextFrame();
        if (to >= clip->Frames.size())
        {
            continue;
        }
        const float t = std::clamp(player.GetFramePosition() - static_cast<float>(from), 0.0f, 1.0f);
        for (const char* joint : {"Root", "Arm", "Hand", "Leg"})
        {
            CommonUtilities::Vector3<float> sa, sb, ta, tb;
            CommonUtilities::Quaternion<float> ra, rb;
            Mat::Decompose(clip->Frames[from].at(joint), sa, ra, ta);
            Mat::Decompose(clip->Frames[to].at(joint), sb, rb, tb);
            const Mat expected = Mat::Compose(
                sa + (sb - sa) * t, CommonUtilities::Quaternion<float>::Slerp(ra, rb, t), ta + (tb - ta) * t);
            ASSERT_EQ(player.GetPose()[skeleton.jointIndex.at(joint)], expected)
                << "update " << i << ", " << joint << ", frames " << from << " and " << to;
        }
    }
}

TEST_F(AnimationPlayerTest, LoopStartsAtTheLastFrameOrBeyondTheClip)
{
    // On the last frame the next one lies outside the clip: nothing is sampled and the pose holds. The only
    // frame step left before the end wraps back to the loop start in the same update, so it holds on.
    auto last = MakePlayerClip(4, 4.0f, true);
    last->HasLoopStartFrame = true;
    last->LoopStartFrame = 3;
    Play(last);
    player.Update(0.875f);
    const Mat before = player.GetPose()[0];
    EXPECT_NEAR(before(3, 0), 1.5f, 1e-3f) << "halfway from frame 3 back to frame 0";
    for (int i = 0; i < 6; ++i)
    {
        player.Update(0.125f);
        EXPECT_EQ(player.GetPose()[0], before) << i;
    }
    EXPECT_EQ(player.GetCurrentFrame(), 3u);
    EXPECT_EQ(player.GetNextFrame(), 4u);

    // A loop start outside the clip is ignored instead of leaving the player on a frame it cannot sample.
    for (const std::uint32_t beyond : {4u, 1000u})
    {
        auto outside = MakePlayerClip(4, 4.0f, true);
        outside->HasLoopStartFrame = true;
        outside->LoopStartFrame = beyond;
        Play(outside);
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_NO_THROW(player.Update(0.15f)) << beyond;
            EXPECT_LT(player.GetCurrentFrame(), 4u);
        }
    }
}

TEST_F(AnimationPlayerTest, FinishingRewindingAndCancelling)
{
    // 20 frames of an eighth of a second (exact in floats); the clip ends during frame 19.
    auto clip = MakePlayerClip(20, 8.0f, false);
    clip->Duration = 2.4f;
    clip->HasCancelThresholdFrame = true;
    clip->CancelThresholdFrame = 12;
    Play(clip);
    for (std::uint64_t frame = 0; frame < 20; ++frame)
    {
        EXPECT_EQ(player.GetCurrentFrame(), frame);
        EXPECT_EQ(player.CanCancel(), frame >= 12) << frame;
        EXPECT_FALSE(player.IsFinished()) << frame;
        player.Update(0.125f);
    }
    EXPECT_TRUE(player.IsFinished());
    EXPECT_EQ(player.GetCurrentFrame(), 19u);
    EXPECT_EQ(player.GetNextFrame(), 19u);
    EXPECT_EQ(player.GetFramePosition(), 19.0f);

    player.Reset();
    EXPECT_FALSE(player.IsFinished()) << "rewound";
    player.Update(0.5f);
    EXPECT_EQ(player.GetCurrentFrame(), 0u) << "the finished flag still holds it";
    player.ClearFinished();
    player.Update(0.5f);
    EXPECT_EQ(player.GetCurrentFrame(), 4u);

    clip->CancelThresholdFrame = 0;
    player.Reset();
    EXPECT_TRUE(player.CanCancel()) << "a threshold of 0 always allows leaving";
}

TEST_F(AnimationPlayerTest, ShortAndBrokenClipsNeverStallOrFault)
{
    // One frame: right after binding the next frame is outside the clip; after a step both are frame 0.
    auto single = MakePlayerClip(1, 10.0f, true);
    single->Duration = 1.0f;
    single->Frames[0]["Root"] = Mat::CreateTranslation({7, 0, 0});
    Play(single);
    player.Update(0.05f);
    ExpectMatrix(player.GetPose()[0], Mat(), 0, 0.0f, "nothing sampled yet");
    player.Update(0.06f);
    EXPECT_EQ(player.GetNextFrame(), 0u);
    ExpectMatrix(player.GetPose()[0], Mat::CreateTranslation({7, 0, 0}), 1, 1e-3f, "the single frame");

    // No frames (a window that kept none): never steps or samples, and counts as finished.
    for (const bool looping : {false, true})
    {
        AnimationPlayer empty(&actor, skeleton);
        auto none = MakePlayerClip(0, 30.0f, looping);
        none->Duration = 1.0f;
        none->FrameEvents = {{0, "Never"}};
        empty.SetAnimation(none, 0);
        empty.ClearFinished();
        EXPECT_NO_THROW(empty.Update(0.5f));
        EXPECT_NO_THROW(empty.SampleJoint(0));
        EXPECT_TRUE(empty.IsFinished());
        ExpectMatrix(empty.GetPose()[0], Mat(), 0, 0.0f, "untouched");
    }
    EXPECT_TRUE(raised.empty());

    // Frame rates that are not positive, or so large that a frame lasts next to nothing, and frame times
    // that are huge or not numbers: every update returns, on a frame of the clip.
    const float inf = std::numeric_limits<float>::infinity();
    const float rates[] = {-30.0f, 0.0f, 1e30f, inf};
    const float deltas[] = {0.016f, 1e9f, inf, std::numeric_limits<float>::quiet_NaN()};
    for (const float rate : rates)
    {
        for (const float dt : deltas)
        {
            auto odd = MakePlayerClip(8, 30.0f, true);
            odd->FrameRate = rate;
            Play(odd);
            player.Update(dt);
            player.Update(0.016f);
            EXPECT_LT(player.GetCurrentFrame(), 8u) << rate << " " << dt;
        }
    }
}

TEST_F(AnimationPlayerTest, SamplingErrors)
{
    auto clip = MakePlayerClip(3, 30.0f, true);
    player.SetAnimation(clip, 0);
    struct Case
    {
        std::int32_t joint;
        const char* message;
    } cases[] = {{4, "invalid vector subscript"}, {-1, "invalid vector subscript"}};
    for (const Case& c : cases)
    {
        try
        {
            player.SampleJoint(c.joint);
            ADD_FAILURE() << "joint " << c.joint << " sampled";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A joint of the subtree that a frame does not hold.
    clip->Frames[1].erase("Hand");
    try
    {
        player.SampleJoint(1);
        ADD_FAILURE() << "a missing joint was sampled";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    EXPECT_NO_THROW(player.SampleJoint(3)) << "other subtrees are whole";
}
}  // namespace
