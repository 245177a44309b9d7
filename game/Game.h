#pragma once
#include <cstdint>

#include "engine/core/Environment.h"
#include "engine/core/events/EngineEvents.h"

// The program's environment: starts the game services, updates and renders the game every frame.
class Game final : public Kiv::Environment
{
public:
    // Test runs only: a whole number N in this variable makes the game quit after N frames.
    static constexpr const char* QuitAfterFramesVariable = "KIV_QUIT_AFTER_FRAMES";

    Game() = default;
    ~Game() override;

    bool Init() override;
    void Update(float deltaSeconds) override;
    void Render(GraphicsCommandList& commandList) override;

private:
    void OnWindowResized(const Kiv::Event::WindowResized& event) const;

    std::uint64_t quitAfterFrames = 0;
};
