#pragma once
#include <cstddef>
#include <filesystem>

// A level file of about 5 MB with the mix of a real level: meshes with bodies, lights, scripts. Written once
// per run into the temporary folder.
const std::filesystem::path& GeneratedLevel();
// How many actors the generated level holds: every reader of it must find them all.
std::size_t GeneratedLevelActors();
