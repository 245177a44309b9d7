#pragma once
#include <filesystem>
#include <string>

// The file's bytes; false when it cannot be opened or read (a folder, a missing file, an I/O error) or is
// not opened (a path the file system cannot follow, a named pipe or a device: MayOpenContentFile).
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
