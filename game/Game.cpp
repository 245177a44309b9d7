#include "game/Game.h"

#include "engine/core/Logging.h"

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
    KIV_LOG_INFO("Game started");
    return true;
}

void Game::Update(float) {}

void Game::Render(GraphicsCommandList&) {}
