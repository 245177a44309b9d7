#pragma once
#include <filesystem>

// The folder of this test suite's fixture files.
inline std::filesystem::path WorldFixtures()
{
    return std::filesystem::path(KIV_WORLD_FIXTURES);
}
