/*
 * Moves the camera actor along a time-sorted list of keys. SetKeyframes must come first, since it
 * sorts the keys, sizes the fired flags and clears a pause; Start then sets the first pose, and
 * Step moves the clock and calls Advance with the time before it. With two or more keys, Advance
 * picks the segment, raises events and shake, may stop at a pause key, and otherwise sets position
 * and orientation. A single key is held as a fixed pose.
 */
#include "game/gameplay/camera/CameraCinematicComponent.h"

#include <algorithm>
#include <any>

#include "engine/core/event/Event.h"
#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraMath.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// Start and paused steps advance from here, so that no key of a longer list is reached by them.
constexpr float RewoundTime = 0.001f;
// A resume moves playback this far past the pause key.
constexpr float ResumeStep = 0.02f;
constexpr float MinSegment = 0.0001f;
}  // namespace

CameraCinematicComponent::CameraCinematicComponent(Actor* owner) : Component(owner)
{
    Subscribe<GameEvent::CameraEventResume>(this, &CameraCinematicComponent::OnCameraEventResume);
}

CameraCinematicComponent::~CameraCinematicComponent()
{
    EndSubscriptions();
}

void CameraCinematicComponent::SetKeyframes(const std::vector<CameraKeyframe>& keyframes)
{
    if (&keyframes != &myKeyframes)
    {
        myKeyframes = keyframes;
    }
    std::sort(myKeyframes.begin(), myKeyframes.end(),
              [](const CameraKeyframe& a, const CameraKeyframe& b) { return a.myTime < b.myTime; });
    // The last key's time, not the span between first and last: keys at 2 and 5 give 5, as the
    // clock starts from 0.
    myDuration = myKeyframes.empty() ? 0.0f : myKeyframes.back().myTime;
    myPausedKey = -1;
    myTime = 0.0f;
    myPlaying = false;
    myFinished = false;
    myPaused = false;
    myResumeName.clear();
    myEventFired.assign(myKeyframes.size(), false);
}

void CameraCinematicComponent::CaptureStartPose()
{
    if (myKeyframes.empty())
    {
        return;
    }
    // Belongs after SetKeyframes, whose sort settles which key is first and whose copy would
    // overwrite this pose.
    myKeyframes.front().myPosition = owner->transform.GetPosition();
    myKeyframes.front().myRotation = owner->transform;
}

void CameraCinematicComponent::Start()
{
    if (myKeyframes.empty())
    {
        myPlaying = false;
        // An empty list counts as finished at once, so whoever waits on IsFinished is not left
        // waiting.
        myFinished = true;
        return;
    }
    myTime = 0.0f;
    myPlaying = true;
    myFinished = false;
    Advance(RewoundTime);
}

void CameraCinematicComponent::Step(float deltaSeconds)
{
    if (!myPlaying || myKeyframes.empty())
    {
        return;
    }
    if (myPaused)
    {
        Advance(RewoundTime);
        return;
    }
    if (myFinished)
    {
        return;
    }
    const float previous = myTime;
    myTime = std::min(myTime + deltaSeconds, myDuration);
    Advance(previous);
}

void CameraCinematicComponent::OnCameraEventResume(const GameEvent::CameraEventResume& event)
{
    if (!event.myName.empty())
    {
        // Kept even when nothing is paused: from then on a named pause key holds only if it bears
        // this name. The key held now is not compared with it, so a resume of another name
        // releases it too.
        myResumeName = event.myName;
    }
    if (!myPlaying || !myPaused)
    {
        return;
    }
    if (myPausedKey >= 0 && static_cast<std::size_t>(myPausedKey) < myKeyframes.size())
    {
        // Past the key, because Advance's window includes both ends and would reach the same pause
        // again: a hold at 3 goes on from 3.02.
        myTime = myKeyframes[static_cast<std::size_t>(myPausedKey)].myTime + ResumeStep;
    }
    myFinished = false;
    myPaused = false;
    myPausedKey = -1;
    if (myTime >= myDuration)
    {
        // A hold on the last key has nothing left to play, so it ends here.
        Finish();
    }
}

void CameraCinematicComponent::Finish()
{
    myFinished = true;
    myShakeEndTime = -1.0f;
    myShakeRate = 0.0f;
}

void CameraCinematicComponent::RaiseKeyEvent(std::size_t index)
{
    const CameraKeyframe& key = myKeyframes[index];
    switch (static_cast<CameraKeyframeEventKind>(key.myEventKind))
    {
        case CameraKeyframeEventKind::PlayDialogue:
            Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
            break;
        case CameraKeyframeEventKind::CrewmateWakeUp:
            // Only a crewmate id wakes anyone; any other payload is not one.
            if (const auto* id = std::any_cast<std::uint16_t>(&key.myEventPayload))
            {
                Kiv::Event::Dispatch(GameEvent::CrewmateWakeUp{*id});
            }
            break;
        case CameraKeyframeEventKind::MoveCraters:
            Kiv::Event::Dispatch(GameEvent::MoveCraters{});
            break;
        default:
            break;
    }
    // Set for unknown kinds and unfitting payloads too, so a key is tried once.
    myEventFired[index] = true;
}

void CameraCinematicComponent::AdvanceSingleKey()
{
    const CameraKeyframe& key = myKeyframes.front();
    if (!myEventFired.empty() && !myEventFired[0] && myTime >= key.myTime && key.myHasEvent)
    {
        GameEvent::CameraKeyframeEvent event;
        event.myEventKind = key.myEventKind;
        event.myTime = key.myTime;
        event.myReserved = 0;
        Kiv::Event::Dispatch(event);
        myEventFired[0] = true;
    }
    const Vec3 start = owner->transform.GetPosition();
    owner->transform = key.myRotation;
    // The assignment above replaced the whole transform, position included, which is why the old
    // position was read before it.
    owner->transform.SetPosition(key.myUsePosition ? key.myPosition : start);
}

void CameraCinematicComponent::Advance(float previousTime)
{
    if (myKeyframes.size() == 1)
    {
        AdvanceSingleKey();
        return;
    }
    const std::size_t n = myKeyframes.size();
    // A key without a position of its own stands where the camera is at this call, not where the
    // path began.
    const Vec3 start = owner->transform.GetPosition();
    const auto positionOf = [&](std::size_t index)
    { return myKeyframes[index].myUsePosition ? myKeyframes[index].myPosition : start; };
    const auto reached = [&](const CameraKeyframe& key)
    { return previousTime <= key.myTime && key.myTime <= myTime; };

    // 1: the segment.
    std::size_t c = n - 1;
    if (myTime <= myKeyframes[0].myTime)
    {
        c = 0;
    }
    else
    {
        for (std::size_t i = 0; i + 1 < n; ++i)
        {
            if (myKeyframes[i].myTime <= myTime && myTime < myKeyframes[i + 1].myTime)
            {
                c = i;
                break;
            }
        }
    }
    // On the last key both ends are that key, so u is 0 and the pose is its own.
    const std::size_t next = std::min(c + 1, n - 1);
    const CameraKeyframe& current = myKeyframes[c];
    const CameraKeyframe& following = myKeyframes[next];
    const Vec3 p0 = positionOf(c);
    const Vec3 p1 = positionOf(next);

    // 2-3: events and shake.
    auto* assist = owner->GetComponent<CameraAssistComponent>();
    // Every key is tested, not just the segment's, so that a long step loses no event of a key it
    // passes over.
    for (std::size_t k = 0; k < n; ++k)
    {
        const CameraKeyframe& key = myKeyframes[k];
        if (!myEventFired[k] && key.myHasEvent && reached(key))
        {
            RaiseKeyEvent(k);
        }
        if (assist != nullptr && key.myShakeTrauma > 0.0f && reached(key))
        {
            assist->AddTrauma(key.myShakeTrauma);
            if (key.myShakeDuration > 0.0f)
            {
                myShakeRate = key.myShakeTrauma;
                myShakeEndTime = key.myTime + key.myShakeDuration;
            }
        }
    }
    if (assist != nullptr && myShakeRate > 0.0f && myTime < myShakeEndTime && myTime - previousTime > 0.0f)
    {
        // Scaled by the step's length: a rate of 0.6 adds 0.6 a second, which the assist's default
        // decay of 1.5 a second outweighs, so the shake fades more slowly but does fade.
        assist->AddTrauma(myShakeRate * (myTime - previousTime));
    }

    // 4: a pause key holds the camera at its pose.
    if (!myPaused && current.myPauseHere && reached(current) &&
        (current.myName.empty() || myResumeName.empty() || current.myName == myResumeName))
    {
        myPaused = true;
        myPausedKey = static_cast<std::int32_t>(c);
        // Takes back the overshoot: a step that ran to 3.01 past a pause key at 3 holds at 3.
        myTime = current.myTime;
        owner->transform.SetPosition(p0);
        if (current.myUseLookAt)
        {
            CameraMath::LookAt(owner->transform, current.myLookAtPoint);
        }
        else
        {
            owner->transform = current.myRotation;
            owner->transform.SetPosition(p0);
        }
        return;
    }

    // 5-6: where along the segment.
    const float u = (myTime - current.myTime) / std::max(MinSegment, following.myTime - current.myTime);
    Vec3 position;
    if (current.myCurved && following.myCurved)
    {
        // Without a control point the curve arches upward: for keys 400 apart the control stands
        // about 100 above the midpoint, and the path at u = 0.5 about 50 above the straight line.
        const Vec3 control =
            current.myUseControlPoint
                ? current.myControlPoint
                : (p0 + p1) * 0.5f + Vec3{0.0f, 0.25f * CameraMath::FastLength(p0 - p1), 0.0f};
        position = p0 * ((1.0f - u) * (1.0f - u)) + control * (2.0f * u * (1.0f - u)) + p1 * (u * u);
    }
    else
    {
        const float t = std::clamp(u, 0.0f, 1.0f);
        if (current.mySmooth && following.mySmooth && n >= 4)
        {
            // At either end of the list the missing neighbour is replaced by the end key itself;
            // the spline still passes through p0 at t = 0 and p1 at t = 1.
            const Vec3 q0 = positionOf(c == 0 ? 0 : c - 1);
            const Vec3 q3 = positionOf(std::min(c + 2, n - 1));
            position = (p0 * 2.0f + (p1 - q0) * t + (q0 * 2.0f - p0 * 5.0f + p1 * 4.0f - q3) * (t * t) +
                        (p0 * 3.0f - q0 - p1 * 3.0f + q3) * (t * t * t)) *
                       0.5f;
        }
        else
        {
            position = p0 + (p1 - p0) * t;
        }
    }

    // 7: orientation.
    if (current.myUseLookAt)
    {
        Vec3 point = current.myLookAtPoint;
        if (following.myUseLookAt)
        {
            point = point + (following.myLookAtPoint - point) * std::clamp(u, 0.0f, 1.0f);
        }
        owner->transform.SetPosition(position);
        CameraMath::LookAt(owner->transform, point);
    }
    else if (following.myUseLookAt)
    {
        owner->transform.SetPosition(position);
        // Aims at the next key's point for the whole segment, with no blend from this key's
        // rotation.
        CameraMath::LookAt(owner->transform, following.myLookAtPoint);
    }
    else
    {
        owner->transform = CameraMath::LerpTransform(current.myRotation, following.myRotation, u);
        owner->transform.SetPosition(position);
    }

    // 8: the end.
    if (!myPaused && myTime >= myDuration)
    {
        // Paused steps on the last key also come this far, but there the resume ends the path.
        Finish();
    }
}
