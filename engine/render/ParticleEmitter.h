#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Emitter.h"

// Spawns, moves and retires billboard particles: one vertex per live particle, in no particular order.
class ParticleEmitter : public Emitter
{
public:
    // The most particles one emitter holds, whatever "maxParticles" says: room for them is reserved at
    // once, in memory and on the GPU.
    static constexpr std::uint32_t MaxParticleCapacity = 1u << 17;

    // Stops and removes every particle, then creates the vertex buffer again (which spawns the start burst
    // anew).
    void Stop() override;
    std::uint64_t GetVertexCount() const override { return particles.size(); }
    const ParticleVertex* GetVertexData() const override { return particles.data(); }
    // Reserves room for the particle limit, creates the "Emitter_DVX" buffer for it and spawns the start
    // burst.
    void CreateVertexBuffer() override;
    // Up to `count` new particles while there is room (enabled emitters with settings only).
    void Spawn(std::int64_t count) override;
    // Ages, moves and recolours the particles; a dead one is replaced by the last.
    void Simulate(float deltaSeconds) override;
    // Centred on the first particle, reaching the farthest one.
    void UpdateBounds() override;

    // The particle limit in force: "maxParticles", at most MaxParticleCapacity.
    std::uint32_t GetCapacity() const;
    const std::vector<ParticleVertex>& GetParticles() const { return particles; }

private:
    std::vector<ParticleVertex> particles;
};
