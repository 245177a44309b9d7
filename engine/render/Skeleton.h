#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

// One joint of a skeleton: its inverse bind matrix, its parent and children, and the sockets on it.
struct Joint
{
    std::string name;
    CommonUtilities::Matrix4x4<float> inverseBindMatrix;
    std::int32_t parent = -1;
    std::vector<std::int32_t> children;
    std::vector<std::string> sockets;
};

// The joints of a skinned mesh; a static mesh has an empty skeleton.
struct Skeleton
{
    // The skinning palette and every local pose hold this many matrices, so a skeleton never holds more
    // joints.
    static constexpr std::size_t MaxJoints = 128;

    struct Socket
    {
        std::string name;
        CommonUtilities::Matrix4x4<float> transform;
    };

    std::vector<Joint> joints;
    std::unordered_map<std::string, Socket> sockets;
    std::unordered_map<std::string, std::size_t> jointIndex;
};
