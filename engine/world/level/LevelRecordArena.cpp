/*
 * Builds the arena and, once its last owner lets go, runs the records' destructors by hand,
 * because the buffer frees its memory without running any.
 */
#include "engine/world/level/LevelRecordArena.h"

#include <algorithm>

std::shared_ptr<LevelRecordArena> LevelRecordArena::Create(std::size_t expectedBytes)
{
    return std::shared_ptr<LevelRecordArena>(new LevelRecordArena(expectedBytes));
}

LevelRecordArena::LevelRecordArena(std::size_t expectedBytes)
    : memory(std::max<std::size_t>(expectedBytes, 256))
{
}

LevelRecordArena::~LevelRecordArena()
{
    // A null entry is a slot whose allocation or constructor threw in Make.
    for (auto record = records.rbegin(); record != records.rend(); ++record)
    {
        if (*record != nullptr)
        {
            (*record)->~ComponentRecord();
        }
    }
}
