#pragma once
#include <cstddef>

// Bounds on what an interface file may ask for. A file beyond any of them is refused with an error, so a
// damaged or hostile file cannot exhaust memory or the stack.
namespace Kiv::Vui::Limits
{
constexpr std::size_t MaxFileBytes = 16u << 20;
constexpr std::size_t MaxNodeDepth = 32;  // nesting of groups
constexpr std::size_t MaxNodesPerArtboard = 20000;
constexpr std::size_t MaxArtboards = 256;
constexpr std::size_t MaxViewModels = 1024;
constexpr std::size_t MaxPropertiesPerViewModel = 4096;
constexpr std::size_t MaxInstanceProperties = 100000;    // every property of one instance, nested included
constexpr std::size_t MaxInstanceTextBytes = 16u << 20;  // the starting texts of one instance
constexpr std::size_t MaxEnums = 1024;
constexpr std::size_t MaxEnumValues = 1024;
constexpr std::size_t MaxListItems = 4096;
constexpr std::size_t MaxTextBytes = 64u << 10;
constexpr std::size_t MaxNameBytes = 256;
constexpr std::size_t MaxPathCommands = 100000;
constexpr std::size_t MaxBindings = 20000;
constexpr std::size_t MaxTimelines = 1024;
constexpr std::size_t MaxTracksPerTimeline = 4096;
constexpr std::size_t MaxKeysPerTrack = 10000;
constexpr std::size_t MaxRules = 4096;
constexpr std::size_t MaxActions = 256;  // per rule or per timeline event
constexpr std::size_t MaxImages = 256;
constexpr std::size_t MaxImageSide = 4096;
constexpr double MaxCoordinate = 1.0e6;  // node sizes and artboard sides
constexpr float MaxArtboardSide = 16384.0f;
}  // namespace Kiv::Vui::Limits
