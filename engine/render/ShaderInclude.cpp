#include "engine/render/ShaderInclude.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

ShaderInclude::ShaderInclude(std::filesystem::path folder) : baseFolder(std::move(folder)) {}

bool ShaderInclude::Open(const char* fileName, const void** data, std::size_t* byteCount)
{
    const std::filesystem::path& folder = folderStack.empty() ? baseFolder : folderStack.back();
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(folder / fileName, error);
    // Only a regular file is an include: a folder opens as a stream whose size is meaningless.
    if (error || !std::filesystem::is_regular_file(path, error))
    {
        return false;
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (size < 0)
    {
        return false;
    }
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    file.seekg(0);
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.get()), size))
    {
        return false;
    }
    *data = bytes.get();
    *byteCount = static_cast<std::size_t>(size);
    openFiles.push_back(std::move(bytes));
    folderStack.push_back(path.parent_path());
    return true;
}

void ShaderInclude::Close(const void* data)
{
    for (auto it = openFiles.rbegin(); it != openFiles.rend(); ++it)
    {
        if (it->get() == data)
        {
            openFiles.erase(std::next(it).base());
            break;
        }
    }
    if (!folderStack.empty())
    {
        folderStack.pop_back();
    }
}
