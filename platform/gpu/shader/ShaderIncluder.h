#pragma once
// Resolves #include for the HLSL compiler: a name is joined to the folder of the file that includes it
// (the source's own folder for the top-level file), so nested includes resolve relative to their
// includer and later includes of a file resolve relative to that file again. Only regular files of at most
// ShaderIncludeHandler::MaxFileBytes are read; anything else fails the include at once.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include <string>
#include <vector>

namespace Kiv::GpuShader
{

class ShaderIncluder final : public glslang::TShader::Includer
{
public:
    // Deeper nesting is refused, which ends a file that includes itself.
    static constexpr size_t MaxIncludeDepth = 32;

    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override;
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override;
    void releaseInclude(IncludeResult* result) override;

    // Every file opened, by resolved path, in the order of opening.
    const std::vector<std::string>& OpenedFiles() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

}  // namespace Kiv::GpuShader
