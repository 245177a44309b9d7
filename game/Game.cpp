#include "game/Game.h"

#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/core/event/Event.h"
#include "game/NotYetBuilt.h"

Game::~Game()
{
    running.exchange(false);
    if (levelThread.joinable())
    {
        levelThread.join();
    }
}

bool Game::Init()
{
    if (const char* frames = std::getenv(QuitAfterFramesVariable))
    {
        // std::stoull throws on text that is not a number: start-up then ends with the exception report.
        quitAfterFrames = std::stoull(frames);
    }
    Kiv::Event::Subscribe<Kiv::Event::WindowResized>(
        Kiv::EventListener<Kiv::Event::WindowResized>(this, &Game::OnWindowResized));
    KIV_LOG_INFO("Game started");
    return true;
}

void Game::OnWindowResized(const Kiv::Event::WindowResized& event) const
{
    KIV_LOG_DEBUG("Client area {}x{}", event.width, event.height);
}

void Game::Update(float)
{
    if (quitAfterFrames != 0 && Kiv::Engine::GetTimer()->GetFrameCount() >= quitAfterFrames)
    {
        KIV_LOG_INFO("Quitting after {} frames", quitAfterFrames);
        quitAfterFrames = 0;
        Quit();
    }
}

void Game::Render(GraphicsCommandList& commandList)
{
    Kiv::NotYetBuilt::RenderScene(commandList);
}
