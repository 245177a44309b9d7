#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

// A joint of an imported skeleton. The matrix is the transposed inverse bind matrix the skin wrote
// (identity for a joint no skin cluster names).
struct ImportedJoint
{
    CommonUtilities::Matrix4x4<float> matrix;
    std::int32_t parent = -1;
    std::string name;       // the node's full name
    std::string shortName;  // the name after its first ':'
    std::vector<std::int32_t> children;
};

// A node that signals an animation event: name, short name and parent carry meaning.
using ImportedEvent = ImportedJoint;

// A socket: a null node whose name ends in "_skt" or "_socket", placed relative to its joint.
struct ImportedSocket
{
    CommonUtilities::Matrix4x4<float> transform;  // local transform at time 0
    std::int32_t parent = -1;
    std::string name;
    std::string shortName;  // the full name as well: socket names keep their namespace
};

struct ImportedSkeleton
{
    std::string name;
    std::vector<ImportedJoint> joints;  // pre-order; a parent always comes before its children
    std::unordered_map<std::string, ImportedSocket> sockets;         // by full name; the first stays
    std::unordered_map<std::string, std::int32_t> jointIndexByName;  // by short name; the first stays
};
