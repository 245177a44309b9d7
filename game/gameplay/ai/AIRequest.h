#pragma once
#include <cstdint>
#include <limits>

#include "engine/core/math/Vector3.h"

class Actor;

// What an enemy is asked to do.
enum class AIRequestKind : std::int32_t
{
    None = 0,
    Move = 1,
    Face = 2,
    Attack = 3,
    Die = 4,
    Surprise = 5,
};

// How far the request has come. Attacks run Started -> Turning -> Striking -> Recovering -> Finished,
// surprises Started -> Playing -> Finished.
enum class AIRequestState : std::int32_t
{
    Fresh = 0,
    Started = 1,
    Turning = 2,
    Playing = 2,
    Striking = 3,
    Recovering = 4,
    Finished = 5,
};

// The enemy's current request: written by the behaviour tree's action leaves, carried out and advanced by
// the action and movement components in the same frame.
struct AIRequest
{
    static constexpr float NoGiveUp = std::numeric_limits<float>::max();

    AIRequestKind kind = AIRequestKind::None;
    AIRequestState state = AIRequestState::Fresh;
    CommonUtilities::Vector3<float> targetPoint;
    Actor* targetActor = nullptr;  // not owned
    float giveUpDistance = NoGiveUp;

    // {none, started, origin, no actor, no give-up}: what a leaf writes when it is done with a request.
    static AIRequest Reset() { return {AIRequestKind::None, AIRequestState::Started, {}, nullptr, NoGiveUp}; }
};
