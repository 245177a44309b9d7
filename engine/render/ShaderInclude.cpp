#include "engine/render/ShaderInclude.h"

#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/os/RegularFile.h"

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
    // Only a regular file of bounded size is an include: a folder opens as a stream whose size is
    // meaningless, a FIFO would hold the compile until a writer comes, a device never ends.
    auto text = std::make_unique<std::string>();
    std::string why;
    if (!Kiv::Platform::ReadRegularFile(path, MaxFileBytes, *text, why))
    {
        return false;
    }
    *data = text->data();
    *byteCount = text->size();
    openFiles.push_back(std::move(text));
    folderStack.push_back(path.parent_path());
    return true;
}

void ShaderInclude::Close(const void* data)
{
    for (auto it = openFiles.rbegin(); it != openFiles.rend(); ++it)
    {
        if ((*it)->data() == data)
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
