#pragma once
#include "engine/world/Component.h"
#include "engine/world/level/CloudLayer.h"

// A cloud card circling the player in one of six layers. The layers are shared by every card and set by
// the level visuals of the selected level; the card's movement comes with the gameplay layer.
class CloudCardComponent : public Component
{
public:
    explicit CloudCardComponent(Actor* owner);
    ~CloudCardComponent() override;

    // Copies the six layers into the table every card reads.
    static void SetCloudLayers(const CloudLayers& layers);
    // The layers in force: zero until the first level visuals set them.
    static CloudLayers GetCloudLayers();
};
