#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace Kiv::Platform
{
// Opens a file for reading only when it is a regular file. A FIFO or a device is refused without waiting
// for a writer (the file is opened without blocking), and the kind is checked on the opened descriptor, so
// that nothing can be swapped in between the check and the open. Returns the descriptor, or -1 with `why`
// set to the reason in a reader's words: "there is no such file" (then `missing`, when given, is set), "it
// is a folder", "it is not a regular file", or the system's words.
int OpenRegularFile(const std::filesystem::path& path, std::string& why, bool* missing = nullptr);

// Reads a whole regular file of at most maxBytes bytes (opened as above); false with `why` set otherwise,
// without reading more than maxBytes + 1 bytes of a larger one.
bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string& why);
}  // namespace Kiv::Platform
