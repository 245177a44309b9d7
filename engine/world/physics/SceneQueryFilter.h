#pragma once
#include <cstdint>

namespace Kiv
{
class PhysicsObject;

// Query flags: which bodies a query sees. The pre-filter always runs.
namespace QueryFlag
{
inline constexpr int Static = 1;
inline constexpr int Dynamic = 2;
inline constexpr int PreFilter = 4;
}  // namespace QueryFlag

// Decides per body whether a ray cast or sweep sees it: triggers and disabled bodies never; an ignored
// actor never; in filter mode 1 (a QueryActorFilter) owners whose archetype is not in the mask neither.
class SceneQueryFilter
{
public:
    SceneQueryFilter(const void* ignore, std::uint8_t filterMode, int queryFlags)
        : ignore(ignore), filterMode(filterMode), queryFlags(queryFlags)
    {
    }

    bool Blocks(const PhysicsObject& object) const;

private:
    const void* ignore;
    std::uint8_t filterMode;
    int queryFlags;
};
}  // namespace Kiv
