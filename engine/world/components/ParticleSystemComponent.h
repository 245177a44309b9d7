#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/EmitterOwner.h"
#include "engine/world/Component.h"

class Emitter;
struct InheritedVelocity;

// Owns the emitters of one particle system, loaded from a file under "VFX/", and drives them by its play
// state: 0 stopped, 2 playing, 3 stopping (no new particles). A level's particle record creates one in
// state 0; the effect pools switch states. The renderer and the emitters see it as their EmitterOwner.
class ParticleSystemComponent : public Component, public EmitterOwner
{
public:
    static constexpr std::int32_t Stopped = 0;
    static constexpr std::int32_t Playing = 2;
    static constexpr std::int32_t Stopping = 3;

    explicit ParticleSystemComponent(Actor* owner);
    // Deletes the emitters.
    ~ParticleSystemComponent() override;

    // Loads "VFX/" + the record's particle file (its extension made ".json"); when that worked, the spawn
    // origin is the record's position.
    void Init(const ComponentRecord& record) override;
    // Updates every emitter while playing or stopping.
    void Update(float deltaSeconds) override;

    // Stores the state; 0 stops every emitter, 2 plays each from the beginning, 3 stops their spawning; any
    // other value is only stored.
    void SetPlayState(std::int32_t state);
    std::int32_t GetPlayState() const override { return playState; }
    void Reset();
    void UpdateEmitters(const InheritedVelocity& velocity);
    // Null when the index is not below the count.
    Emitter* GetEmitter(std::uint64_t index) const override;
    std::uint64_t GetEmitterCount() const override { return emitters.size(); }
    // The longest particle lifetime over the emitters; 0 without emitters.
    float GetDuration() const;
    // The local transform (when set) applied first, then the actor's.
    CommonUtilities::Matrix4x4<float> GetWorldTransform() const override;
    // The actor's transform.
    const CommonUtilities::Matrix4x4<float>* GetCarrierTransform() const override;

    // For the loader of particle-system files: the component becomes the emitter's owner and owns it.
    void AddEmitter(std::unique_ptr<Emitter> emitter) override;
    // A new ribbon emitter with a copy of the settings, its vertex buffer created before it is added.
    void AddRibbonEmitter(const RibbonEmitterSettings& settings) override;
    void SetName(std::string value) override { name = std::move(value); }
    const std::string& GetName() const { return name; }
    // Set by the effect pools to an entry's local transform; not owned.
    void SetLocalTransform(const CommonUtilities::Matrix4x4<float>* transform) { localTransform = transform; }
    const CommonUtilities::Vector4<float>& GetSpawnOrigin() const override { return spawnOrigin; }

private:
    const CommonUtilities::Matrix4x4<float>* localTransform = nullptr;
    std::string name;
    std::vector<std::unique_ptr<Emitter>> emitters;
    CommonUtilities::Vector4<float> spawnOrigin;
    std::int32_t playState = Stopped;
};
