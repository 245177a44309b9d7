#pragma once
#include <cstdint>

class ScriptGraphNode;

enum class ExecFrameState : std::uint8_t
{
    New = 0,      // not yet entered; a latent node gets a new handle first
    Resume = 2,   // entered next with resumed = true
    Done = 3,     // finished; popped when on top again
    Calling = 4,  // reported Call
    Failed = 5,   // reported Error
};

// One entry of the executor's frame stack or pending queue.
struct ExecFrame
{
    ScriptGraphNode* node = nullptr;
    ExecFrameState state = ExecFrameState::New;
    std::int32_t entryPinId = 0;  // exec input entered through; 0 for events and resumptions
    std::int32_t exitPinId = -1;  // exec pin last left through
};
