#include "engine/render/ShaderInclude.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

ShaderInclude::ShaderInclude(std::filesystem::path folder) : baseFolder(std::move(folder)) {}

bool ShaderInclude::Open(const char* fileName, const void** data, std::size_t* byteCount)
{
    const std::filesystem::path& folder = folderStack.empty() ? baseFolder : folderStack.back();
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(folder / fileName, error);
    if (error)
    {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return false;
    }
    const std::vector<char> text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(text.size());
    std::copy(text.begin(), text.end(), bytes.get());
    *data = bytes.get();
    *byteCount = text.size();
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
