#include "platform/gpu/shader/ShaderIncluder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Kiv::GpuShader
{
glslang::TShader::Includer::IncludeResult* ShaderIncluder::includeLocal(const char* headerName,
                                                                        const char* includerName,
                                                                        size_t depth)
{
    if (headerName == nullptr || depth > MaxIncludeDepth)
    {
        return nullptr;
    }
    namespace fs = std::filesystem;
    const fs::path includer = includerName ? fs::path(includerName) : fs::path();
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(includer.parent_path() / headerName, ec);
    if (ec)
    {
        return nullptr;
    }
    std::ifstream file(resolved, std::ios::binary);
    if (!file)
    {
        return nullptr;
    }
    auto* text = new std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    opened_.push_back(resolved.string());
    return new IncludeResult(resolved.string(), text->data(), text->size(), text);
}

glslang::TShader::Includer::IncludeResult* ShaderIncluder::includeSystem(const char* headerName,
                                                                         const char* includerName,
                                                                         size_t depth)
{
    // <name> and "name" resolve alike: both relative to the including file.
    return includeLocal(headerName, includerName, depth);
}

void ShaderIncluder::releaseInclude(IncludeResult* result)
{
    if (result != nullptr)
    {
        delete static_cast<std::string*>(result->userData);
        delete result;
    }
}

}  // namespace Kiv::GpuShader
