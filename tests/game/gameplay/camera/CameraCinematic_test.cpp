#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

CameraKeyframe Key(float time, const Vec3& position)
{
    CameraKeyframe key;
    key.myTime = time;
    key.myPosition = position;
    return key;
}

// Writes down the gameplay events the keys raise, in order.
struct EventLog
{
    EventLog()
    {
        Listen<GameEvent::PlayDialogue>([this](const auto&) { log.push_back("dialogue"); });
        Listen<GameEvent::CrewmateWakeUp>([this](const GameEvent::CrewmateWakeUp& e)
                                          { log.push_back("wake " + std::to_string(e.myCrewmateIndex)); });
        Listen<GameEvent::MoveCraters>([this](const auto&) { log.push_back("craters"); });
        Listen<GameEvent::CameraKeyframeEvent>([this](const GameEvent::CameraKeyframeEvent& e)
                                               { log.push_back("key " + std::to_string(e.myEventKind)); });
    }
    ~EventLog()
    {
        for (auto& end : ends)
        {
            end();
        }
    }
    template <typename T, typename F>
    void Listen(F&& f)
    {
        auto listener = Kiv::Event::Subscribe<T>(std::function<void(const T&)>(std::forward<F>(f)));
        ends.push_back([listener] { Kiv::Event::Unsubscribe<T>(listener.get()); });
    }
    std::vector<std::string> log;
    std::vector<std::function<void()>> ends;
};

// Plays the keys from a camera standing at the origin.
struct Player
{
    explicit Player(std::vector<CameraKeyframe> keys)
    {
        cinematic = camera.AddComponent<CameraCinematicComponent>();
        cinematic->SetKeyframes(keys);
        cinematic->CaptureStartPose();
        cinematic->Start();
    }
    Vec3 Position() const { return camera.transform.GetPosition(); }
    Actor camera;
    CameraCinematicComponent* cinematic = nullptr;
};

// Keys reached raise their events once, in list order; keys at 0 s of a longer list wait for the first step.
TEST(CameraCinematic, KeysRaiseTheirEventsOnceWhenReached)
{
    EventLog events;
    std::vector<CameraKeyframe> keys = {Key(2.0f, {}), Key(0.0f, {}), Key(1.0f, {}), Key(3.0f, {})};
    keys[1].myHasEvent = true;
    keys[1].myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::PlayDialogue);
    keys[2].myHasEvent = true;
    keys[2].myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::CrewmateWakeUp);
    keys[2].myEventPayload = std::uint16_t{7};
    keys[0].myHasEvent = true;
    keys[0].myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::CrewmateWakeUp);  // no id
    keys[3].myHasEvent = true;
    keys[3].myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::MoveCraters);
    Player play(keys);
    EXPECT_EQ(play.cinematic->myDuration, 3.0f);
    EXPECT_TRUE(events.log.empty()) << "nothing in Start";
    play.cinematic->Step(0.5f);
    EXPECT_EQ(events.log, (std::vector<std::string>{"dialogue"}));
    for (int step = 0; step < 8; ++step)
    {
        play.cinematic->Step(0.5f);
    }
    EXPECT_EQ(events.log, (std::vector<std::string>{"dialogue", "wake 7", "craters"}));
    EXPECT_TRUE(play.cinematic->IsFinished());
    EXPECT_EQ(play.cinematic->myEventFired, std::vector<bool>(4, true));
}

// A one-key list raises the generic key event in Start, holds the key's pose and never finishes.
TEST(CameraCinematic, OneKeyHoldsItsPoseForever)
{
    EventLog events;
    CameraKeyframe key = Key(0.0f, {5.0f, 6.0f, 7.0f});
    key.myHasEvent = true;
    key.myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::MoveCraters);
    Actor camera;
    auto* cinematic = camera.AddComponent<CameraCinematicComponent>();
    cinematic->SetKeyframes({key});
    cinematic->Start();
    EXPECT_EQ(events.log, (std::vector<std::string>{"key 3"}));
    for (int step = 0; step < 5; ++step)
    {
        cinematic->Step(1.0f);
    }
    EXPECT_EQ(events.log.size(), 1u);
    EXPECT_FALSE(cinematic->IsFinished());
    EXPECT_EQ(camera.transform.GetPosition(), (Vec3{5.0f, 6.0f, 7.0f}));

    // An empty list is over at once.
    cinematic->SetKeyframes({});
    cinematic->Start();
    EXPECT_TRUE(cinematic->IsFinished());
    EXPECT_FALSE(cinematic->myPlaying);
}

// Between 3 s and 6 s of keys at 0, 3, 6, 10 and 12 s the path is the Catmull-Rom spline; with three keys the
// same segment is a straight line; curved keys follow a raised Bezier.
TEST(CameraCinematic, PathsBetweenKeys)
{
    const Vec3 a{0, 0, 0}, b{300, 0, 0}, c{600, 300, 0}, d{600, 600, 600}, e{0, 0, 900};
    {
        Player play({Key(0, a), Key(3, b), Key(6, c), Key(10, d), Key(12, e)});
        play.cinematic->Step(4.5f);
        const Vec3 spline = (b * 2.0f + (c - a) * 0.5f + (a * 2.0f - b * 5.0f + c * 4.0f - d) * 0.25f +
                             (b * 3.0f - a - c * 3.0f + d) * 0.125f) *
                            0.5f;
        EXPECT_NEAR((play.Position() - spline).Length(), 0.0f, 0.01f);
        EXPECT_GT((spline - (b + c) * 0.5f).Length(), 1.0f) << "not the straight line";
    }
    {
        Player play({Key(0, a), Key(3, b), Key(6, c)});
        play.cinematic->Step(4.5f);
        EXPECT_NEAR((play.Position() - (b + c) * 0.5f).Length(), 0.0f, 0.01f);
    }
    {
        std::vector<CameraKeyframe> keys = {Key(0, a), Key(2, {400, 0, 0})};
        keys[0].myCurved = keys[1].myCurved = true;
        Player play(keys);
        play.cinematic->Step(1.0f);
        // Half way: a quarter of each end and half the control point 100 above the middle, raised by a
        // quarter of the keys' fast distance apart (the bare estimate's error), rounded on terms up to 400.
        EXPECT_NEAR(
            (play.Position() - Vec3{200.0f, 50.0f, 0.0f}).Length(), 0.0f,
            0.125f * 400.0f * EstimateBounds::kFastLength + 6.0f * 400.0f * EstimateBounds::kRounding);
    }
    {
        // Keys without a position of their own leave the camera where it stands.
        std::vector<CameraKeyframe> keys = {Key(0, a), Key(1, {9, 9, 9}), Key(2, {9, 9, 9})};
        keys[1].myUsePosition = keys[2].myUsePosition = false;
        Player play(keys);
        play.camera.transform.SetPosition({40, 50, 60});
        play.cinematic->Step(1.5f);
        EXPECT_EQ(play.Position(), (Vec3{40, 50, 60}));
    }
}

TEST(CameraCinematic, LooksAtItsPoints)
{
    std::vector<CameraKeyframe> keys = {Key(0, {}), Key(1, {0, 0, 0})};
    keys[1].myUseLookAt = true;
    keys[1].myLookAtPoint = {0.0f, 0.0f, 500.0f};
    Player play(keys);
    play.camera.transform = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(2.0f);
    play.cinematic->Step(0.5f);
    // Forward and right are normalised (the refined estimate's error); up is their cross product, within
    // the product of their lengths.
    const float axis = 2.0f * EstimateBounds::kNormalised + 2.0f * EstimateBounds::kRounding;
    const Vec3 forward = play.camera.transform.GetForward();
    EXPECT_NEAR(forward.z, 1.0f, axis);
    EXPECT_NEAR(play.camera.transform.GetRight().x, 1.0f, axis);
    EXPECT_NEAR(play.camera.transform.GetUp().y, 1.0f, axis);
}

// A pause key holds until the resume event; a key named differently from the last resume name does not
// pause; resuming at the last key finishes at once.
TEST(CameraCinematic, PauseKeysWaitForTheResume)
{
    std::vector<CameraKeyframe> keys = {Key(0, {}), Key(1, {100, 0, 0}), Key(2, {200, 0, 0}),
                                        Key(3, {300, 0, 0})};
    keys[1].myPauseHere = true;
    keys[2].myPauseHere = true;
    keys[2].myName = "second";
    keys[3].myPauseHere = true;
    Player play(keys);
    play.cinematic->Step(1.2f);
    EXPECT_TRUE(play.cinematic->myPaused);
    EXPECT_EQ(play.cinematic->myTime, 1.0f);
    EXPECT_EQ(play.Position(), (Vec3{100, 0, 0}));
    play.cinematic->Step(1.0f);
    EXPECT_EQ(play.cinematic->myTime, 1.0f) << "held";
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{"other"});
    EXPECT_FALSE(play.cinematic->myPaused);
    EXPECT_NEAR(play.cinematic->myTime, 1.02f, 1e-6f);
    play.cinematic->Step(1.2f);
    EXPECT_FALSE(play.cinematic->myPaused) << "the key is named for another resume";
    play.cinematic->Step(1.0f);
    EXPECT_TRUE(play.cinematic->myPaused);
    EXPECT_EQ(play.cinematic->myPausedKey, 3);
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{""});
    EXPECT_EQ(play.cinematic->myResumeName, "other");
    EXPECT_TRUE(play.cinematic->IsFinished());
}

// Reached keys add their trauma to the camera assist, and keep adding it for their shake duration.
TEST(CameraCinematic, KeysShakeTheCamera)
{
    std::vector<CameraKeyframe> keys = {Key(0, {}), Key(1, {}), Key(5, {})};
    keys[1].myShakeTrauma = 0.2f;
    keys[1].myShakeDuration = 2.0f;
    Actor camera;
    camera.AddComponent<CameraOrbitComponent>();
    auto* assist = camera.AddComponent<CameraAssistComponent>();
    auto* cinematic = camera.AddComponent<CameraCinematicComponent>();
    cinematic->SetKeyframes(keys);
    cinematic->Start();
    cinematic->Step(0.5f);
    EXPECT_EQ(assist->myTrauma, 0.0f);
    cinematic->Step(0.5f);
    EXPECT_FLOAT_EQ(assist->myTrauma, 0.2f + 0.2f * 0.5f);
    // A step that starts on the key reaches it again: its trauma comes again, with the continued shake.
    cinematic->Step(1.0f);
    EXPECT_FLOAT_EQ(assist->myTrauma, 0.2f * 2.0f + 0.2f * 1.5f);
    cinematic->Step(2.0f);  // past the shake's end
    EXPECT_FLOAT_EQ(assist->myTrauma, 0.2f * 2.0f + 0.2f * 1.5f);
    cinematic->Step(1.0f);
    EXPECT_TRUE(cinematic->IsFinished());
    EXPECT_EQ(cinematic->myShakeRate, 0.0f);
}
}  // namespace
