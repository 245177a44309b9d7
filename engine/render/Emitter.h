#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/EmitterSettings.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/InheritedVelocity.h"
#include "engine/render/ParticleVertex.h"

class EmitterOwner;

// Base of the emitters of a particle system (one layer of particles or a ribbon each), driven by their
// owner (the world's particle component) through these operations. The particle and ribbon emitters derive
// from it.
//
// Order of use: the loader constructs the emitter, gives it settings, calls CreateVertexBuffer and only
// then sets the owner; the owner plays, stops and updates it; the renderer reads its vertices, vertex
// buffer, world matrix and settings after the update. No lock: one thread uses an emitter at a time.
class Emitter
{
public:
    Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    // Deletes the settings and releases the vertex buffer.
    virtual ~Emitter();

    // The owner's world transform; the identity without an owner.
    virtual CommonUtilities::Matrix4x4<float> GetWorldMatrix() const;
    // While playing (and with settings): advances the clock, spawns what the rate gives while spawning is
    // allowed, then simulates and updates the bounds.
    virtual void Update(float deltaSeconds);
    // Starts from the beginning: playing and spawning, the clock and the spawn remainder at zero; particles
    // already present stay.
    virtual void Play();
    // Stops playing.
    virtual void Stop();
    // No new particles; live ones go on until they die.
    virtual void StopSpawning();
    // A disabled emitter neither spawns nor simulates (its clock and bounds still advance).
    virtual void SetEnabled(bool value) { enabled = value; }
    virtual std::uint64_t GetVertexCount() const = 0;
    // The first vertex to draw, or null.
    virtual const ParticleVertex* GetVertexData() const = 0;
    // Creates the emitter's dynamic vertex buffer.
    virtual void CreateVertexBuffer();
    virtual void Spawn(std::int64_t count);
    virtual void Simulate(float deltaSeconds);
    virtual void UpdateBounds();
    // The longest lifetime of a particle of this emitter (the second value of "lifetimeRange"); 0 without
    // settings.
    virtual float GetMaxLifetime() const;

    void SetInheritedVelocity(const InheritedVelocity& value) { inheritedVelocity = value; }
    void ClearInheritedVelocity() { inheritedVelocity.enabled = false; }

    // Replaces (and deletes) the settings.
    void SetSettings(std::unique_ptr<EmitterSettings> value);
    EmitterSettings* GetSettings() const { return settings.get(); }
    void SetOwner(EmitterOwner* value) { owner = value; }
    EmitterOwner* GetOwner() const { return owner; }
    const GpuBuffer& GetVertexBuffer() const { return vertexBuffer; }

    bool IsEnabled() const { return enabled; }
    bool IsPlaying() const { return playing; }
    bool IsSpawning() const { return spawning; }
    float GetElapsed() const { return elapsed; }
    float GetSpawnRemainder() const { return spawnRemainder; }
    const InheritedVelocity& GetInheritedVelocity() const { return inheritedVelocity; }
    const CommonUtilities::Vector3<float>& GetBoundsCenter() const { return boundsCenter; }
    float GetBoundsRadius() const { return boundsRadius; }

protected:
    // The owner's spawn origin (x, y, z); zero without an owner.
    CommonUtilities::Vector3<float> GetSpawnOrigin() const;
    // (Re)creates the vertex buffer under the name with room for `count` vertices; a buffer of that size
    // that exists already is kept.
    void EnsureVertexBuffer(const char* name, std::uint64_t count);

    EmitterOwner* owner = nullptr;
    bool enabled = true;
    bool playing = false;
    bool spawning = true;
    InheritedVelocity inheritedVelocity;
    float elapsed = 0.0f;         // seconds since the last Play, advanced while playing
    float spawnRemainder = 0.0f;  // fraction of a particle carried between updates
    CommonUtilities::Vector3<float> boundsCenter;
    float boundsRadius = 0.0f;
    std::unique_ptr<EmitterSettings> settings;
    GpuBuffer vertexBuffer;
};
