#pragma once
#include <cstdint>

#include "engine/world/Component.h"

// A kill volume. An enemy that touches it dies; a player who falls in sees the orbit camera hold still while
// the screen closes in a circle; two seconds after the fall the player is back at the last checkpoint with
// one health point less. A player who meets it while another volume of the level runs the respawn goes on
// with that one.
class DeathzoneComponent : public Component
{
public:
    static constexpr std::uint32_t FallSound = 9;

    explicit DeathzoneComponent(Actor* owner);
    ~DeathzoneComponent() override;

    void Update(float deltaSeconds) override;
    void OnCollisionEnter(const CollisionInfo& info) override;

    // Holds the camera, plays the fall sound and starts the sequence (again, when it runs).
    void BeginRespawn();

    float respawnTimer = 0.0f;
    float respawnDelay = 2.0f;
    bool respawning = false;

private:
    void Respawn();
};
