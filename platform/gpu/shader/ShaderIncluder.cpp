/*
 * Resolves the #include directives glslang meets to files, hands it their text and keeps a list of
 * the paths opened. Each text lives on the heap from includeLocal until releaseInclude.
 */
#include "platform/gpu/shader/ShaderIncluder.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/gpu/shader/ShaderIncludeHandler.h"
#include "platform/os/RegularFile.h"

namespace Kiv::GpuShader
{
// Resolves the name against the directory of the including file: "../b.h" in "x/y/a.h" gives
// "x/b.h". Every failure returns null, and the reason in `why` is dropped.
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
    // This runs in the calling process, outside the worker's time and memory limits.
    auto text = std::make_unique<std::string>();
    std::string why;
    if (!Platform::ReadRegularFile(resolved, ShaderIncludeHandler::MaxFileBytes, *text, why))
    {
        return nullptr;
    }
    opened_.push_back(resolved.string());
    std::string* held = text.release();
    // The result only points into the string, so the string travels along as userData and must
    // outlive it.
    return new IncludeResult(resolved.string(), held->data(), held->size(), held);
}

glslang::TShader::Includer::IncludeResult* ShaderIncluder::includeSystem(const char* headerName,
                                                                         const char* includerName,
                                                                         size_t depth)
{
    // <name> and "name" resolve alike: both relative to the including file.
    return includeLocal(headerName, includerName, depth);
}

// Frees both halves of what includeLocal returned; IncludeResult does not delete its userData
// itself.
void ShaderIncluder::releaseInclude(IncludeResult* result)
{
    if (result != nullptr)
    {
        delete static_cast<std::string*>(result->userData);
        delete result;
    }
}

}  // namespace Kiv::GpuShader
