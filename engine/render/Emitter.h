#pragma once
#include "engine/render/InheritedVelocity.h"

// Base of the emitters of a particle system (one layer of particles or a ribbon each), driven by its
// ParticleSystemComponent through these operations. The particle and ribbon emitters, with their settings,
// vertices and vertex buffers, derive from it.
class Emitter
{
public:
    Emitter() = default;
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    virtual ~Emitter() = default;

    // One frame of spawning and simulation while playing.
    virtual void Update(float deltaSeconds) = 0;
    // Starts from the beginning: playing and spawning, the clock and the spawn remainder at zero.
    virtual void Play();
    // Stops playing.
    virtual void Stop();
    // No new particles; live ones go on until they die.
    virtual void StopSpawning();
    virtual void SetEnabled(bool value) { enabled = value; }
    // The longest lifetime of a particle of this emitter; 0 without settings.
    virtual float GetMaxLifetime() const { return 0.0f; }

    void SetInheritedVelocity(const InheritedVelocity& value) { inheritedVelocity = value; }
    void ClearInheritedVelocity() { inheritedVelocity.enabled = false; }

    bool IsEnabled() const { return enabled; }
    bool IsPlaying() const { return playing; }
    bool IsSpawning() const { return spawning; }
    const InheritedVelocity& GetInheritedVelocity() const { return inheritedVelocity; }

protected:
    bool enabled = true;
    bool playing = false;
    bool spawning = true;
    InheritedVelocity inheritedVelocity;
    float elapsed = 0.0f;         // seconds since the last Play, advanced while playing
    float spawnRemainder = 0.0f;  // fraction of a particle carried between updates
};
