/*
 * Stops a pod's ambience through the audio service, which is looked up on each call; without one,
 * nothing happens.
 */
#include "game/gameplay/CrewmatePodComponent.h"

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"

CrewmatePodComponent::CrewmatePodComponent(Actor* owner) : Component(owner) {}

CrewmatePodComponent::~CrewmatePodComponent() = default;

void CrewmatePodComponent::StopAmbience()
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->StopInstance(ambience, 1);
    }
}
