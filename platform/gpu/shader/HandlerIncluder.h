#pragma once
// Lets a caller's ShaderIncludeHandler resolve #include for the HLSL compiler in place of
// ShaderIncluder: every include is asked of the handler once, by the name the source writes, and handed
// back through Close when the preprocessor is done with it (innermost first).
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include <string>
#include <vector>

#include "platform/gpu/shader/ShaderIncludeHandler.h"

namespace Kiv::GpuShader
{

class HandlerIncluder final : public glslang::TShader::Includer
{
public:
    explicit HandlerIncluder(ShaderIncludeHandler& handler) : handler_(handler) {}

    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override;
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override;
    void releaseInclude(IncludeResult* result) override;

    // The name each opened file is known by in diagnostics, in the order of opening.
    const std::vector<std::string>& OpenedFiles() const { return opened_; }

private:
    IncludeResult* Open(const char* headerName, const char* includerName, size_t depth);

    ShaderIncludeHandler& handler_;
    std::vector<std::string> opened_;
    // The preprocessor retries a "name" include that failed locally as a <name> include at once. The
    // handler has one way of resolving names, so that retry is answered here instead of asking again.
    std::string failedHeader_;
    std::string failedIncluder_;
    bool localFailed_ = false;
};

}  // namespace Kiv::GpuShader
