#pragma once
// The characters the animation benchmarks animate: 100 of them, each a branching skeleton of 64 joints
// (joint j hangs below joint (j - 1) / 2, so walks have real fan-out) and looping clips of 30 frames in
// which every joint turns and moves a little.
#include <cmath>
#include <memory>
#include <string>

#include "engine/render/Mesh.h"

namespace BenchCharacters
{
using Mat = CommonUtilities::Matrix4x4<float>;
using Quat = CommonUtilities::Quaternion<float>;
using Vec3 = CommonUtilities::Vector3<float>;

constexpr int Characters = 100;
constexpr std::size_t Joints = 64;
constexpr std::size_t Frames = 30;
constexpr float FrameTime = 1.0f / 60.0f;

inline Skeleton MakeSkeleton()
{
    Skeleton skeleton;
    for (std::size_t j = 0; j < Joints; ++j)
    {
        Joint joint;
        joint.name = "Character:Joint_" + std::to_string(j);
        joint.parent = j == 0 ? -1 : static_cast<std::int32_t>((j - 1) / 2);
        joint.inverseBindMatrix = Mat::CreateTranslation({0.0f, -10.0f * static_cast<float>(j), 0.0f});
        if (j > 0)
        {
            skeleton.joints[static_cast<std::size_t>(joint.parent)].children.push_back(
                static_cast<std::int32_t>(j));
        }
        skeleton.jointIndex.emplace(joint.name, j);
        skeleton.joints.push_back(joint);
    }
    return skeleton;
}

// A clip's local transform of a joint at a frame; clips with other phase offsets move differently.
inline Mat JointAt(std::size_t joint, std::size_t frame, float phaseOffset = 0.0f)
{
    const float phase = phaseOffset + static_cast<float>(frame) * 0.2f + static_cast<float>(joint) * 0.37f;
    const Vec3 axis = Vec3{std::sin(phase), 1.0f, std::cos(phase)}.GetNormalized();
    return Mat::Compose({1.0f, 1.0f, 1.0f}, Quat::FromAxisAngle(axis, 0.6f * std::sin(phase)),
                        {0.5f * std::cos(phase), 10.0f, 0.25f * std::sin(phase)});
}

inline std::shared_ptr<Mesh::Animation> MakeClip(const Skeleton& skeleton, float phaseOffset = 0.0f)
{
    auto clip = std::make_shared<Mesh::Animation>();
    clip->FrameRate = 30.0f;
    clip->Duration = static_cast<float>(Frames) / clip->FrameRate;
    clip->IsLooping = true;
    clip->Frames.resize(Frames);
    for (std::size_t f = 0; f < Frames; ++f)
    {
        for (std::size_t j = 0; j < Joints; ++j)
        {
            clip->Frames[f].emplace(skeleton.joints[j].name, JointAt(j, f, phaseOffset));
        }
    }
    return clip;
}
}  // namespace BenchCharacters
