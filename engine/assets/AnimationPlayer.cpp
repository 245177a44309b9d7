/*
 * Turns a clip's stored joint matrices into a blended local pose as time passes. Update drives it:
 * events of the current frame go out first, then time advances, frames step, the clip's end is
 * handled, and SampleJoint blends the root joint and those below it. Two clocks run side by side:
 * frameTime decides when the pair of frames moves on, while elapsed gives framePosition, from
 * which the blend weight comes. SetAnimation must supply a clip before Update does anything, and
 * ClearFinished must follow before time moves, since a new player starts with the finished flag
 * set.
 */
#include "engine/assets/AnimationPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/assets/SkeletonWalk.h"
#include "engine/core/StandardErrors.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"

namespace
{
using CommonUtilities::Matrix4x4;
using CommonUtilities::Quaternion;
using CommonUtilities::Vector3;

// Frame steps taken one at a time; beyond this many in one update (an extreme frame rate or frame time)
// the gathered time is folded in one go, so an update never loops for long.
constexpr double MaxSteppedFrames = 1024.0;

// Clamped to [0, 1]; a value that is not a number counts as 0.
float ClampUnit(float t)
{
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}
}  // namespace

// Only pointers are kept, so the skeleton has to outlive the player.
AnimationPlayer::AnimationPlayer(Actor* owner, const Skeleton& skeleton) : owner(owner), skeleton(&skeleton)
{
}

void AnimationPlayer::SetAnimation(std::shared_ptr<const Mesh::Animation> newClip, std::int32_t newRootJoint)
{
    rootJoint = newRootJoint;
    clip = std::move(newClip);
    secondsPerFrame = clip ? 1.0f / clip->FrameRate : 0.0f;
    // Sized for the new clip before Reset runs, because Reset re-arms just as many flags as it
    // finds.
    firedEvents.assign(clip ? clip->FrameEvents.size() : 0, false);
    // The pose array holds MaxJoints matrices, so joints past that get no cache slot either.
    const std::size_t joints = std::min(skeleton->joints.size(), Skeleton::MaxJoints);
    fromFrames.resize(joints);
    toFrames.resize(joints);
    Reset();  // forgets what was decomposed of the previous clip
}

void AnimationPlayer::Reset()
{
    elapsed = 0.0f;
    frameTime = 0.0f;
    framePosition = 0.0f;
    currentFrame = 0;
    nextFrame = 1;
    firedEvents.assign(firedEvents.size(), false);
    ForgetDecomposedFrames();
}

void AnimationPlayer::ForgetDecomposedFrames()
{
    for (DecomposedFrame& parts : fromFrames)
    {
        // None equals no real frame index, so the next sample decomposes this joint afresh.
        parts.frame = DecomposedFrame::None;
    }
    for (DecomposedFrame& parts : toFrames)
    {
        parts.frame = DecomposedFrame::None;
    }
}

void AnimationPlayer::Update(float deltaSeconds)
{
    if (!clip || clip->Frames.empty())
    {
        return;
    }
    if (!finished)
    {
        const std::uint64_t frameCount = clip->Frames.size();
        // Runs before time moves, so an event on frame 0 goes out in the first update instead of
        // being stepped past.
        RaiseFrameEvents();
        frameTime += deltaSeconds;
        elapsed += deltaSeconds;
        // At 4 frames per second, 0.6 s elapsed gives position 2.4: StepFrames lands on frame 2
        // and the blend weight is 0.4.
        framePosition = std::fmod(elapsed, clip->Duration) / secondsPerFrame;
        StepFrames(frameCount);
        HandleEnd(frameCount);
    }
    SampleJoint(rootJoint);
}

void AnimationPlayer::RaiseFrameEvents()
{
    const std::vector<FrameEvent>& events = clip->FrameEvents;
    if (firedEvents.size() != events.size())
    {
        firedEvents.resize(events.size(), false);  // events the clip gained after binding start armed
    }
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        // The flag stops an event from repeating while the player stays on one frame for several
        // updates.
        if (events[i].FrameIndex == currentFrame && !firedEvents[i])
        {
            Kiv::Event::Dispatch(Kiv::Event::AnimationEvent{owner, events[i].Name});
            firedEvents[i] = true;
        }
    }
}

void AnimationPlayer::StepFrames(std::uint64_t frameCount)
{
    // Written as negated tests so that NaN leaves here too; with zero seconds per frame the loop
    // below would never end.
    if (!(secondsPerFrame > 0.0f) || !(frameTime >= secondsPerFrame))
    {
        return;
    }
    // Infinite time would not shrink by subtraction, so it is dropped without a step.
    if (!std::isfinite(frameTime))
    {
        frameTime = 0.0f;
        return;
    }
    const double steps = std::floor(static_cast<double>(frameTime) / secondsPerFrame);
    if (steps > MaxSteppedFrames)
    {
        // Whole rounds of the clip change nothing: 2050 steps through 100 frames fold to 50.
        const auto folded = static_cast<std::uint64_t>(std::fmod(steps, static_cast<double>(frameCount)));
        frameTime = std::fmod(frameTime, secondsPerFrame);
        currentFrame = (currentFrame + folded) % frameCount;
        nextFrame = (nextFrame + folded) % frameCount;
        return;
    }
    while (frameTime >= secondsPerFrame)
    {
        frameTime -= secondsPerFrame;
        currentFrame = (currentFrame + 1) % frameCount;
        nextFrame = (nextFrame + 1) % frameCount;
    }
}

void AnimationPlayer::HandleEnd(std::uint64_t frameCount)
{
    if (!(elapsed >= clip->Duration))
    {
        return;
    }
    if (!clip->IsLooping)
    {
        finished = true;
        // With both frames on the last one and framePosition equal to it, the weight is 0 and the
        // pose rests there.
        currentFrame = frameCount - 1;
        nextFrame = frameCount - 1;
        framePosition = static_cast<float>(frameCount - 1);
        return;
    }
    // The time past the end is carried into the next round.
    elapsed -= clip->Duration;
    frameTime = 0.0f;
    // A loop start outside the clip would leave the player on a frame it cannot sample: it is ignored.
    if (clip->HasLoopStartFrame && clip->LoopStartFrame < frameCount)
    {
        const std::uint32_t loopStart = clip->LoopStartFrame;
        // At 30 frames per second with loop start 15, an overshoot of 0.01 s resumes at 0.51 s.
        elapsed = static_cast<float>(loopStart) * (1.0f / clip->FrameRate) + elapsed;
        framePosition = static_cast<float>(loopStart);
        currentFrame = loopStart;
        nextFrame = std::uint64_t{loopStart} + 1;
    }
    else
    {
        framePosition = 0.0f;
        currentFrame = 0;
        nextFrame = 1;
    }
    firedEvents.assign(firedEvents.size(), false);
}

void AnimationPlayer::SampleJoint(std::int32_t joint)
{
    if (!clip || clip->Frames.empty())
    {
        return;
    }
    const Mesh::Animation& animation = *clip;
    const std::size_t jointCount = std::min(skeleton->joints.size(), Skeleton::MaxJoints);
    // The skeleton is read through a pointer, so its joint count may differ from the one at
    // binding; both caches then start blank.
    if (fromFrames.size() != jointCount)
    {
        fromFrames.assign(jointCount, DecomposedFrame{});
        toFrames.assign(jointCount, DecomposedFrame{});
    }
    if (joint < 0 || static_cast<std::size_t>(joint) >= jointCount || currentFrame >= animation.Frames.size())
    {
        Kiv::ThrowInvalidSubscript();
    }
    if (nextFrame >= animation.Frames.size())
    {
        return;  // the pose holds until a frame step brings the next frame back into the clip
    }
    ForEachJointBelow(*skeleton, joint, [&](std::size_t index) { SampleOne(index, animation); });
}

void AnimationPlayer::SampleOne(std::size_t joint, const Mesh::Animation& animation)
{
    DecomposedFrame& from = fromFrames[joint];
    DecomposedFrame& to = toFrames[joint];
    // The current frame is settled before the next one overwrites its slot: stepping from 4 to 5,
    // the parts of 5 are copied over and only 6 is decomposed.
    if (from.frame != currentFrame)
    {
        if (to.frame == currentFrame)
        {
            from = to;
        }
        else
        {
            Decompose(joint, animation, currentFrame, from);
        }
    }
    if (to.frame != nextFrame)
    {
        Decompose(joint, animation, nextFrame, to);
    }
    // The two clocks can disagree slightly, as with position 2.999 on frame 3; clamping keeps the
    // blend from running outside the pair.
    const float t = ClampUnit(framePosition - static_cast<float>(currentFrame));
    localPose[joint] = Matrix4x4<float>::Compose(from.scale + (to.scale - from.scale) * t,
                                                 Quaternion<float>::Slerp(from.rotation, to.rotation, t),
                                                 from.translation + (to.translation - from.translation) * t);
}

void AnimationPlayer::Decompose(std::size_t joint, const Mesh::Animation& animation, std::uint64_t frame,
                                DecomposedFrame& parts) const
{
    const auto& matrices = animation.Frames[frame];
    const auto found = matrices.find(skeleton->joints[joint].name);
    if (found == matrices.end())
    {
        // Thrown before the parts are touched, so a cached entry still matches its frame number.
        Kiv::ThrowInvalidKey();
    }
    Matrix4x4<float>::Decompose(found->second, parts.scale, parts.rotation, parts.translation);
    parts.frame = frame;
}

bool AnimationPlayer::IsFinished() const
{
    // Judged by elapsed time, not by the finished flag: after Reset a clip of positive duration no
    // longer counts as finished, though Update still only samples until ClearFinished.
    return !clip || clip->Frames.empty() || (!clip->IsLooping && elapsed >= clip->Duration);
}

bool AnimationPlayer::CanCancel() const
{
    return !clip || currentFrame >= clip->CancelThresholdFrame;
}

bool AnimationPlayer::IsLooping() const
{
    return clip && clip->IsLooping;
}
