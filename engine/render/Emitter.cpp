#include "engine/render/Emitter.h"

#include <cmath>
#include <limits>

#include "engine/render/EmitterOwner.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"

namespace
{
// More than this many particles in one update cannot find room in any emitter (the particle limit is
// lower), so a larger count from an extreme rate or frame time is cut to it.
constexpr std::int64_t MaxSpawnPerUpdate = std::int64_t{1} << 31;
}  // namespace

Emitter::Emitter() = default;

Emitter::~Emitter() = default;

CommonUtilities::Matrix4x4<float> Emitter::GetWorldMatrix() const
{
    return owner != nullptr ? owner->GetWorldTransform() : CommonUtilities::Matrix4x4<float>();
}

CommonUtilities::Vector3<float> Emitter::GetSpawnOrigin() const
{
    if (owner == nullptr)
    {
        return {};
    }
    const CommonUtilities::Vector4<float>& origin = owner->GetSpawnOrigin();
    return {origin.x, origin.y, origin.z};
}

void Emitter::Update(float deltaSeconds)
{
    if (!playing || settings == nullptr)
    {
        return;
    }
    elapsed += deltaSeconds;
    if (spawning && (settings->duration <= 0.0f || settings->looping || elapsed <= settings->duration))
    {
        const float x = deltaSeconds * settings->spawnRate + spawnRemainder;
        // An extreme rate or frame time can overflow to infinity: spawn what fits and carry nothing.
        const float n = std::isnan(x) ? 0.0f : std::floor(x);
        spawnRemainder = std::isfinite(x) ? x - n : 0.0f;
        if (n > 0.0f)
        {
            Spawn(n >= static_cast<float>(MaxSpawnPerUpdate) ? MaxSpawnPerUpdate
                                                             : static_cast<std::int64_t>(n));
        }
    }
    Simulate(deltaSeconds);
    UpdateBounds();
}

void Emitter::Play()
{
    playing = true;
    spawning = true;
    elapsed = 0.0f;
    spawnRemainder = 0.0f;
}

void Emitter::Stop()
{
    playing = false;
}

void Emitter::StopSpawning()
{
    spawning = false;
}

void Emitter::CreateVertexBuffer() {}

void Emitter::Spawn(std::int64_t) {}

void Emitter::Simulate(float) {}

void Emitter::UpdateBounds() {}

float Emitter::GetMaxLifetime() const
{
    return settings != nullptr ? settings->lifetimeRange.y : 0.0f;
}

void Emitter::SetSettings(std::unique_ptr<EmitterSettings> value)
{
    settings = std::move(value);
}

void Emitter::EnsureVertexBuffer(const char* name, std::uint64_t count)
{
    constexpr std::uint64_t Stride = sizeof(ParticleVertex);
    if (vertexBuffer.buffer != nullptr && vertexBuffer.byteSize == count * Stride &&
        vertexBuffer.name == name)
    {
        return;  // emptied particles refill the buffer they had
    }
    vertexBuffer = GpuBuffer();
    RHIDevice* device = GraphicsEngine::GetInstance().GetDevice();
    if (device == nullptr || count == 0 || count > std::numeric_limits<std::uint32_t>::max() / Stride)
    {
        return;
    }
    device->CreateDynamicVertexBuffer(name, static_cast<std::uint32_t>(Stride),
                                      static_cast<std::uint32_t>(count), vertexBuffer);
}
