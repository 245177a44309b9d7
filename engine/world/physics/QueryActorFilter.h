#pragma once
#include <cstdint>

class Actor;

// Filter mode 1 of the queries: one ignored actor and the archetypes that count (bit n = archetype n).
// Bodies without an owner always count.
struct QueryActorFilter
{
    Actor* ignoredActor = nullptr;
    std::uint16_t archetypeMask = 0;
};
