#pragma once
#include <cstdint>

#include "engine/core/event/SafeListener.h"
#include "engine/world/Component.h"

namespace Kiv
{
class CollectibleManager;
class CrewmateManager;
}  // namespace Kiv

namespace GameEvent
{
struct CameraEventResume;
struct PlayDialogue;
}  // namespace GameEvent

// The crashed ship in the hub. Once the player has been more than 2000 away, touching it brings the camera
// over to show the whole ship (ShipFraming: above the dialogue's panel, clear of the HUD's) and plays a
// dialogue on the rescue's progress. With every crewmate rescued and half the game's collectibles gathered
// that is the launch dialogue, whose end wins the game; from then on the wreck's pieces stand turned and
// lowered.
class ShipComponent : public Component, public Kiv::SafeListener
{
public:
    using Component::Init;  // the record overload stays callable beside the one below
    static constexpr float ArmDistance = 2000.0f;
    static constexpr float SinkDepth = 1450.0f;

    explicit ShipComponent(Actor* owner);
    ~ShipComponent() override;

    // Called once by the spawner right after the component is added: keeps the progress managers and copies
    // the game's totals that the win condition compares with.
    void Init();
    void Update(float deltaSeconds) override;
    void OnCollisionEnter(const CollisionInfo& info) override;

    void PlayLaunchSequence();
    void RepositionShipPieces();
    // Every crewmate rescued and at least half the collectibles (fraction dropped) gathered.
    bool IsWon() const;

    Kiv::CollectibleManager* collectibleManager = nullptr;
    Kiv::CrewmateManager* crewmateManager = nullptr;
    std::uint16_t crewmateTotal = 0;
    std::uint16_t requiredCollectibles = 0;
    bool piecesRepositioned = false;
    bool armed = false;
    bool launchDialoguePlaying = false;

private:
    void OnCameraEventResume(const GameEvent::CameraEventResume& event);
    void OnPlayDialogue(const GameEvent::PlayDialogue& event);
};
