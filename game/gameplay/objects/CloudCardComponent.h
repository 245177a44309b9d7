#pragma once
#include <cstdint>

#include "engine/world/Component.h"
#include "engine/world/level/CloudLayer.h"

// A cloud card circling the player in one of six layers, given by the actor's first tag of "layer1" to
// "layer6" (an actor with none is deactivated). The layers' height, angular speed and distance are shared by
// every card and set by the level visuals of the selected level. Each card starts at a random angle, so the
// cards of a layer spread around the player.
class CloudCardComponent : public Component
{
public:
    explicit CloudCardComponent(Actor* owner);
    ~CloudCardComponent() override;

    // Cards keep circling outside the view.
    void CulledUpdate(float deltaSeconds) override;
    void Update(float deltaSeconds) override;

    // Copies the six layers into the table every card reads.
    static void SetCloudLayers(const CloudLayers& layers);
    // The layers in force: zero until the first level visuals set them.
    static CloudLayers GetCloudLayers();
    // A start angle in [0, 2 pi] from the standard generator, scaled by its own range.
    static float DrawStartAngle();

    std::int32_t GetLayerIndex() const { return layerIndex; }
    float GetAngle() const { return angle; }
    void SetAngle(float value) { angle = value; }

private:
    std::int32_t layerIndex = 0;
    float angle = 0.0f;
    Actor* player = nullptr;
};
