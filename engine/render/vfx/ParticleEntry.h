#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/math/Matrix4x4.h"

class ParticleSystemComponent;

namespace Kiv
{
// One particle system of an effect, with its own component (owned by the effect actor's entries), played
// while the effect's clock is inside its window.
struct ParticleEntry
{
    std::int32_t id = 0;  // from the counter shared with MeshVFXEntry
    float startingOffset = 0.0f;
    float playTime = 1.0f;
    // The component's local transform points here.
    CommonUtilities::Matrix4x4<float> localTransform;
    std::shared_ptr<ParticleSystemComponent> component;
    std::filesystem::path contentPath;  // as the definition writes it
};
}  // namespace Kiv
