#include "engine/render/Emitter.h"

void Emitter::Play()
{
    playing = true;
    spawning = true;
    elapsed = 0.0f;
    spawnRemainder = 0.0f;
}

void Emitter::Stop()
{
    playing = false;
}

void Emitter::StopSpawning()
{
    spawning = false;
}
