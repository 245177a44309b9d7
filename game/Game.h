#pragma once
#include "engine/core/Environment.h"

// The program's environment: starts the game services, updates and renders the game every frame.
class Game final : public Kiv::Environment
{
public:
    Game() = default;
    ~Game() override;

    bool Init() override;
    void Update(float deltaSeconds) override;
    void Render(GraphicsCommandList& commandList) override;
};
