/*
 * Answers the preprocessor's #include requests from a ShaderIncludeHandler. Quoted and
 * angle-bracket includes both go through Open, which asks the handler for the bytes and wraps them
 * in an IncludeResult; releaseInclude later undoes both steps. A failed quoted include is
 * remembered, so that the angle-bracket request repeating it gets null without reaching the
 * handler.
 */
#include "platform/gpu/shader/HandlerIncluder.h"

#include <filesystem>

#include "platform/gpu/shader/ShaderIncluder.h"

namespace Kiv::GpuShader
{

glslang::TShader::Includer::IncludeResult* HandlerIncluder::includeLocal(const char* headerName,
                                                                         const char* includerName,
                                                                         size_t depth)
{
    IncludeResult* result = Open(headerName, includerName, depth);
    localFailed_ = result == nullptr;
    if (localFailed_)
    {
        // Null names are stored as empty strings, and includeSystem maps them the same way, so the
        // two compare equal.
        failedHeader_ = headerName ? headerName : "";
        failedIncluder_ = includerName ? includerName : "";
    }
    return result;
}

glslang::TShader::Includer::IncludeResult* HandlerIncluder::includeSystem(const char* headerName,
                                                                          const char* includerName,
                                                                          size_t depth)
{
    const bool retry = localFailed_ && failedHeader_ == (headerName ? headerName : "") &&
                       failedIncluder_ == (includerName ? includerName : "");
    // Cleared only after retry is computed, so one failure answers one request: the same name
    // asked for again later goes to the handler.
    localFailed_ = false;
    return retry ? nullptr : Open(headerName, includerName, depth);
}

glslang::TShader::Includer::IncludeResult* HandlerIncluder::Open(const char* headerName,
                                                                 const char* includerName, size_t depth)
{
    if (headerName == nullptr || depth > ShaderIncluder::MaxIncludeDepth)
    {
        return nullptr;
    }
    const void* data = nullptr;
    std::size_t byteCount = 0;
    if (!handler_.Open(headerName, &data, &byteCount))
    {
        return nullptr;
    }
    // Diagnostics and nested includes know the file by this name: beside its includer, as the handler
    // is expected to resolve it. It must not be empty, or the preprocessor takes the include as failed.
    const std::filesystem::path includer = includerName ? std::filesystem::path(includerName) : "";
    // An includer shaders/a.hlsl asking for ../common/b.hlsli gives common/b.hlsli.
    std::string name = (includer.parent_path() / headerName).lexically_normal().string();
    if (name.empty())
    {
        name = headerName;
    }
    opened_.push_back(name);
    return new IncludeResult(name, static_cast<const char*>(data), byteCount, nullptr);
}

void HandlerIncluder::releaseInclude(IncludeResult* result)
{
    if (result != nullptr)
    {
        // Close needs the pointer the handler gave out, which is read from the result, so it must
        // come before the delete.
        handler_.Close(result->headerData);
        delete result;
    }
}

}  // namespace Kiv::GpuShader
