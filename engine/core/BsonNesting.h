#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace Kiv
{
// BSON readers (nlohmann's among them) recurse once per nested document or array, so a few hundred
// kilobytes of nested documents would exhaust the stack. Our BSON files nest a handful of levels.
inline constexpr std::size_t MaxBsonDepth = 64;

// Walks the element structure the way a reader does, without building anything: false when documents or
// arrays nest deeper than MaxBsonDepth before the walk meets anything a reader would refuse (a truncated
// element, an element type that carries no JSON value), where it stops and answers true.
bool BsonNestingWithin(std::span<const std::uint8_t> bytes, std::size_t maxDepth = MaxBsonDepth);
}  // namespace Kiv
