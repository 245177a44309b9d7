#pragma once
#include <cstdint>

// Flags the scene and the renderer share about one drawable actor.
class Renderable
{
public:
    // Set while the frame's render list is built, so that an actor enters the list once.
    std::uint8_t renderQueued = 0;
    // Written every frame by Scene::Update.
    std::uint8_t inView = 0;
    // The renderer draws only actors with this set.
    std::uint8_t visible = 1;
};
