#pragma once
#include <cstdint>
#include <string>

#include "engine/world/Component.h"

// A level exit: every touch of the player requests the load of its target level.
class LevelTransitionComponent : public Component
{
public:
    explicit LevelTransitionComponent(Actor* owner);
    ~LevelTransitionComponent() override;

    void OnCollisionEnter(const CollisionInfo& info) override;

    // The exit's target: the index of the named level in the level list (0 when it is not listed).
    void SetTargetLevel(const std::string& levelName);
    std::int32_t GetTargetLevel() const { return targetLevel; }

private:
    std::int32_t targetLevel = 0;
};
