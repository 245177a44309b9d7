#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

class EmitterOwner;
class Light;
class Material;
class Mesh;

// One visible mesh instance of a frame. The pointed-to data belongs to the game's components and must stay
// valid until GraphicsEngine::RenderFrame returns.
struct RenderEntry
{
    Mesh* mesh = nullptr;  // none: the entry is skipped
    // Empty or null: the entry is never batched; otherwise one key per submesh (submeshes with equal keys
    // may be drawn as instances of one draw).
    const std::vector<std::uint64_t>* batchKeys = nullptr;
    CommonUtilities::Matrix4x4<float> worldTransform;
    // 128 matrices (the animator's palette) for a skinned entry.
    const CommonUtilities::Matrix4x4<float>* skinningPalette = nullptr;
    bool skinned = false;
    // Indexed by the submeshes' material index; none or empty: the default deferred material.
    const std::vector<std::shared_ptr<Material>>* materials = nullptr;
    std::uint32_t renderFlags = 0;  // RenderFlag values
    float tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool tintEnabled = false;
    std::int32_t objectId = 0;
    std::int32_t subObjectId = 99999;  // 99999: the object has no parts
    bool effectActive = false;
    float effectValueA = 0.0f;
    float effectValueB = 1.0f;
    float objectParameter = 1.0f;
    // The share of the entry's pixels a deferred draw keeps, in an ordered screen-door pattern: below 1 the
    // entry is seen through (something between the camera and the player); 1 draws it whole. An entry seen
    // through is never batched with others.
    float screenDoorOpacity = 1.0f;
    // The pattern from its other end: the pixels of the highest thresholds are kept instead of the lowest,
    // so that what stands behind with a screen door of its own (the player, fading as the camera nears it)
    // keeps the pixels this one leaves, as long as the two opacities add up to no more than 1.
    bool screenDoorReversed = false;
};

// What the game hands the renderer each frame: the visible entries, the lights and particle systems of
// the visible part of the level, and the player's id, health and mana.
struct RenderList
{
    const RenderEntry* entries = nullptr;
    std::uint32_t entryCount = 0;
    std::vector<Light*> lights;
    std::vector<EmitterOwner*> particleSystems;
    std::int32_t playerObjectId = 0;
    float health = 0.0f;
    float mana = 0.0f;
};
