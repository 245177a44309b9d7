#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/shader/ShaderIncludeHandler.h"

// Resolves the #include files of one run-time compile: a name is joined to the folder of the file that
// includes it (the source's own folder for the source itself), so nested includes resolve relative to
// their includer. Lives on the stack of one compile.
class ShaderInclude final : public Kiv::GpuShader::ShaderIncludeHandler
{
public:
    explicit ShaderInclude(std::filesystem::path baseFolder);

    // Reads the whole file into a new array handed out in data and byteCount. False when the name cannot
    // be resolved, or names anything but a regular file of at most MaxFileBytes (refused unread).
    bool Open(const char* fileName, const void** data, std::size_t* byteCount) override;
    // Frees the array of the innermost open include and leaves its folder.
    void Close(const void* data) override;

private:
    std::filesystem::path baseFolder;
    std::vector<std::filesystem::path> folderStack;
    // The arrays handed out and not yet closed, so that none outlives the compile.
    std::vector<std::unique_ptr<std::string>> openFiles;
};
