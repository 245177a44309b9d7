#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Mesh.h"

class Actor;

// Plays one clip for one joint of a skeleton and the joints below it: keeps time, steps through the
// clip's frames at its frame rate, raises its frame events as Kiv::Event::AnimationEvent, loops or stops
// at its end, and samples a local pose by interpolating between the frame it is on and the next one.
//
// A bound player only samples until ClearFinished: the finished flag is set at construction and when a
// non-looping clip reaches its end. A clip without frames never steps or samples and counts as finished.
// A bound clip's frames are read as they were at binding or the last rewind: clips do not change after
// import.
class AnimationPlayer
{
public:
    using Pose = std::array<CommonUtilities::Matrix4x4<float>, Skeleton::MaxJoints>;

    AnimationPlayer(Actor* owner, const Skeleton& skeleton);

    // Binds the clip and the joint sampling starts from, and rewinds.
    void SetAnimation(std::shared_ptr<const Mesh::Animation> clip, std::int32_t rootJoint);
    // Raises the events of the frame it stands on, advances time and frames, handles the clip's end, then
    // samples. While the finished flag is set it only samples.
    void Update(float deltaSeconds);
    // Samples the joint and its descendants into the local pose. Throws std::out_of_range "invalid vector
    // subscript" for a joint outside the skeleton, and "invalid unordered_map<K, T> key" for a joint the
    // clip's frames do not hold.
    void SampleJoint(std::int32_t joint);
    // Back to the clip's start with every event re-armed; the finished flag stays as it is.
    void Reset();
    void ClearFinished() { finished = false; }

    // The clip does not loop and its time has run out (a clip without frames always has).
    bool IsFinished() const;
    // The current frame has reached the clip's cancel threshold frame.
    bool CanCancel() const;
    bool IsLooping() const;
    const Pose& GetPose() const { return localPose; }
    const std::shared_ptr<const Mesh::Animation>& GetAnimation() const { return clip; }

    std::uint64_t GetCurrentFrame() const { return currentFrame; }
    std::uint64_t GetNextFrame() const { return nextFrame; }
    float GetFramePosition() const { return framePosition; }
    float GetElapsed() const { return elapsed; }

private:
    void RaiseFrameEvents();
    void StepFrames(std::uint64_t frameCount);
    void HandleEnd(std::uint64_t frameCount);
    void SampleOne(std::size_t joint, const Mesh::Animation& animation);
    void ForgetDecomposedFrames();

    // A joint's local matrix of one frame taken apart, kept for the frame it came from: playback samples
    // each pair of frames over several updates, and a frame step turns the next frame into the current
    // one, so most updates reuse what earlier ones decomposed.
    struct DecomposedFrame
    {
        static constexpr std::uint64_t None = ~std::uint64_t{0};
        std::uint64_t frame = None;
        CommonUtilities::Vector3<float> scale;
        CommonUtilities::Quaternion<float> rotation;
        CommonUtilities::Vector3<float> translation;
    };
    void Decompose(std::size_t joint, const Mesh::Animation& animation, std::uint64_t frame,
                   DecomposedFrame& parts) const;

    std::shared_ptr<const Mesh::Animation> clip;
    bool finished = true;
    std::int32_t rootJoint = 0;
    float elapsed = 0.0f;
    float secondsPerFrame = 0.0f;
    float frameTime = 0.0f;
    float framePosition = 0.0f;
    std::uint64_t currentFrame = 0;
    std::uint64_t nextFrame = 0;
    Actor* owner;
    const Skeleton* skeleton;
    Pose localPose{};
    std::vector<bool> firedEvents;
    std::vector<DecomposedFrame> fromFrames;  // per joint: the current frame's parts
    std::vector<DecomposedFrame> toFrames;    // per joint: the next frame's parts
};
