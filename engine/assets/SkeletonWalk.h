#pragma once
#include <array>
#include <cstdint>

#include "engine/core/StandardErrors.h"
#include "engine/render/Skeleton.h"

// Visits a joint and its descendants in pre-order (each joint before its children, children in the
// joint's order) without recursion. A joint index outside the skeleton throws std::out_of_range ("invalid
// vector subscript"); at most one visit per joint is made, so malformed child lists cannot hold the walk.
template <typename Visit>
void ForEachJointBelow(const Skeleton& skeleton, std::int32_t joint, Visit&& visit)
{
    const std::size_t jointCount =
        skeleton.joints.size() < Skeleton::MaxJoints ? skeleton.joints.size() : Skeleton::MaxJoints;
    if (joint < 0 || static_cast<std::size_t>(joint) >= jointCount)
    {
        Kiv::ThrowInvalidSubscript();
    }
    std::array<std::int32_t, Skeleton::MaxJoints> pending;
    std::size_t pendingCount = 0;
    pending[pendingCount++] = joint;
    for (std::size_t visits = 0; pendingCount > 0 && visits < jointCount; ++visits)
    {
        const std::int32_t index = pending[--pendingCount];
        if (index < 0 || static_cast<std::size_t>(index) >= jointCount)
        {
            Kiv::ThrowInvalidSubscript();
        }
        visit(static_cast<std::size_t>(index));
        const auto& children = skeleton.joints[static_cast<std::size_t>(index)].children;
        for (auto child = children.rbegin(); child != children.rend() && pendingCount < pending.size();
             ++child)
        {
            pending[pendingCount++] = *child;
        }
    }
}
