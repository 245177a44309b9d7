#pragma once
#include <array>

// One ring of cloud cards around the player: its world height, angular speed (degrees per second) and
// radius.
struct CloudLayer
{
    float height = 0.0f;
    float speed = 0.0f;
    float distance = 0.0f;
};

// The six layers, "layer1" first.
using CloudLayers = std::array<CloudLayer, 6>;
