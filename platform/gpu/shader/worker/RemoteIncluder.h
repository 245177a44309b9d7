#pragma once
// The worker's includer for one front-end pass: every include the front end asks for, and every release,
// goes to the calling process, which resolves it as an in-process compile would (through the caller's
// include handler, or beside the including file) and keeps the list of opened files. The text of an
// include is held here until the front end releases it.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include "platform/gpu/shader/ShaderWorkerMessages.h"
#include "platform/gpu/shader/worker/WorkerChannel.h"

namespace Kiv::GpuShader
{

class RemoteIncluder final : public glslang::TShader::Includer
{
public:
    RemoteIncluder(WorkerChannel& channel, FrontEndPass pass) : channel_(channel), pass_(pass) {}

    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override;
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override;
    void releaseInclude(IncludeResult* result) override;

private:
    IncludeResult* Ask(bool system, const char* headerName, const char* includerName, size_t depth);

    WorkerChannel& channel_;
    FrontEndPass pass_;
};

}  // namespace Kiv::GpuShader
