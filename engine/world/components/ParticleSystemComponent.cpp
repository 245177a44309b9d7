/*
 * Loads one particle effect from its file and passes play state, time and inherited velocity on to
 * the emitters it owns. Init hands the component itself to the graphics engine's loader, which
 * fills it through the EmitterOwner interface, where AddRibbonEmitter ends in AddEmitter. After
 * that SetPlayState decides whether Update reaches the emitters at all. A failed load is reported
 * or ignored, never thrown onwards for standard exceptions.
 */
#include "engine/world/components/ParticleSystemComponent.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Logging.h"
#include "engine/render/Emitter.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RibbonEmitter.h"
#include "engine/world/Actor.h"
#include "engine/world/level/ComponentRecords.h"

ParticleSystemComponent::ParticleSystemComponent(Actor* owner) : Component(owner) {}

ParticleSystemComponent::~ParticleSystemComponent() = default;

void ParticleSystemComponent::Init(const ComponentRecord& record)
{
    const auto* particles = dynamic_cast<const ParticleSystemComponentRecord*>(&record);
    if (record.kind != ParticleSystemKind || particles == nullptr || particles->particleFile.empty())
    {
        return;
    }
    std::filesystem::path file(particles->particleFile);
    // The file is looked up as JSON whatever the record says: "smoke.txt" and "smoke" both become
    // "smoke.json".
    if (file.extension() != ".json")
    {
        file.replace_extension(".json");
    }
    const std::filesystem::path resolved = ResolveAssetPath("VFX/" + file.string());
    // A level naming a missing or broken effect file keeps loading: the system stays without emitters.
    bool loaded = false;
    try
    {
        loaded = GraphicsEngine::GetInstance().LoadParticleSystem(resolved, *this);
        // A file that exists but yields no system is reported here; one that is simply absent
        // passes without a report from this branch.
        if (!loaded && FileExists(resolved))
        {
            Kiv::RefusedFiles::Report("Particle system", resolved, GraphicsEngine::NoEmitterReason,
                                      "the effect shows nothing");
        }
    }
    catch (const std::exception& e)
    {
        Kiv::RefusedFiles::Report("Particle system", resolved, e.what(), "the effect shows nothing");
    }
    if (loaded)
    {
        const CommonUtilities::Vector3<float> position = record.transform.GetPosition();
        spawnOrigin = {position.x, position.y, position.z, 1.0f};
    }
}

void ParticleSystemComponent::Update(float deltaSeconds)
{
    // States 0 and 1 are skipped. Stopping is 3, so its emitters still get updates and particles
    // already spawned can live out their time.
    if (playState < Playing)
    {
        return;
    }
    for (const auto& emitter : emitters)
    {
        emitter->Update(deltaSeconds);
    }
}

void ParticleSystemComponent::SetPlayState(std::int32_t state)
{
    // The state reaches only the emitters present now; one added later is not started or stopped
    // until the next call.
    playState = state;
    for (const auto& emitter : emitters)
    {
        switch (state)
        {
            case Stopped:
                emitter->Stop();
                break;
            case Playing:
                emitter->Play();
                break;
            case Stopping:
                emitter->StopSpawning();
                break;
            default:
                break;
        }
    }
}

void ParticleSystemComponent::Reset()
{
    // Clears the velocity given by UpdateEmitters; the play state is left as it is.
    for (const auto& emitter : emitters)
    {
        emitter->ClearInheritedVelocity();
    }
}

void ParticleSystemComponent::UpdateEmitters(const InheritedVelocity& velocity)
{
    for (const auto& emitter : emitters)
    {
        emitter->SetInheritedVelocity(velocity);
    }
}

Emitter* ParticleSystemComponent::GetEmitter(std::uint64_t index) const
{
    return index < emitters.size() ? emitters[index].get() : nullptr;
}

float ParticleSystemComponent::GetDuration() const
{
    float duration = 0.0f;
    for (const auto& emitter : emitters)
    {
        duration = std::max(duration, emitter->GetMaxLifetime());
    }
    return duration;
}

CommonUtilities::Matrix4x4<float> ParticleSystemComponent::GetWorldTransform() const
{
    if (localTransform != nullptr)
    {
        // The order matters: the local transform is relative to the actor, so swapping the factors
        // would place an offset effect wrongly once the actor is rotated or scaled.
        return *localTransform * owner->transform;
    }
    return owner->transform;
}

const CommonUtilities::Matrix4x4<float>* ParticleSystemComponent::GetCarrierTransform() const
{
    // Points at the actor's own transform rather than a copy, so a holder sees later moves and
    // must not outlive the actor.
    return owner != nullptr ? &owner->transform : nullptr;
}

void ParticleSystemComponent::AddEmitter(std::unique_ptr<Emitter> emitter)
{
    if (emitter != nullptr)
    {
        // The emitter keeps a link to this component, so it is set before the emitter joins the
        // list that Update walks.
        emitter->SetOwner(this);
        emitters.push_back(std::move(emitter));
    }
}

void ParticleSystemComponent::AddRibbonEmitter(const RibbonEmitterSettings& settings)
{
    auto ribbon = std::make_unique<RibbonEmitter>();
    ribbon->SetSettings(std::make_unique<RibbonEmitterSettings>(settings));
    ribbon->CreateVertexBuffer();
    AddEmitter(std::move(ribbon));
}
