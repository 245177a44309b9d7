/*
 * Hands the engine's entry point a factory that builds the Game.
 */
#include <memory>

#include "engine/core/EntryPoint.h"
#include "game/Game.h"

int main(int argc, char** argv)
{
    return Kiv::RunProgram(argc, argv, [] { return std::make_unique<Game>(); });
}
