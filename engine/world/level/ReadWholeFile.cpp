/*
 * Reads a permitted file into a string in one go, taking the size from the end of the stream.
 */
#include "engine/world/level/ReadWholeFile.h"

#include <fstream>
#include <system_error>

#include "engine/assets/AssetRoots.h"

bool ReadWholeFile(const std::filesystem::path& path, std::string& out)
{
    std::error_code error;
    // The error-code overload keeps a failed directory query from throwing.
    if (!MayOpenContentFile(path) || std::filesystem::is_directory(path, error))
    {
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size < 0 || !stream)
    {
        return false;
    }
    // From here on a failed read returns false with out already resized.
    out.resize(static_cast<std::size_t>(size));
    stream.read(out.data(), size);
    return static_cast<bool>(stream) || stream.gcount() == size;
}
