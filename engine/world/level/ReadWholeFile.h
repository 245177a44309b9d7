#pragma once
#include <filesystem>
#include <string>

// The file's bytes; false when it cannot be opened or read (a folder, a missing file, an I/O error).
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
