#pragma once
#include <cstdint>

enum class NodeResultKind : std::uint8_t
{
    Finished = 0,    // id: the exec output to leave through (0 or less: none)
    InProgress = 1,  // id: the exec output to leave through; the node is entered again after that branch
    Call = 2,        // id: the event node to call
    Error = 3,       // id 0; the node's error message says why
};

// What entering or executing a node gives the executor.
struct NodeResult
{
    NodeResultKind kind = NodeResultKind::Finished;
    std::int32_t id = 0;
};
