/*
 * Numbers the actor classes and keeps their names in a table indexed by the same numbers.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// The level editor's actor classes, numbered by their position in the level format's table.
enum class ActorArchetype : std::uint16_t
{
    None = 0,
    Player = 1,
    PlayerStart = 2,
    Enemy = 3,
    CameraActor = 4,
    StaticMeshActor = 5,
    SkeletalMeshActor = 6,
    DirectionalLight = 7,
    PointLight = 8,
    RecastNavMesh = 9,
    TriggerBox = 10,
    TextRenderActor = 11,
    VFXActor = 12,
};

// The order must match the enumerators: PointLight is 8, so its name stands at index 8. A new
// class needs its entry here too.
inline constexpr std::array<std::string_view, 13> ActorArchetypeNames{
    "None",        "Player",          "PlayerStart",       "Enemy",
    "CameraActor", "StaticMeshActor", "SkeletalMeshActor", "DirectionalLight",
    "PointLight",  "RecastNavMesh",   "TriggerBox",        "TextRenderActor",
    "VFXActor"};
