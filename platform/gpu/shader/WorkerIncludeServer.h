#pragma once
// The calling process's side of the worker's includes for one compile: each include the worker's front end
// asks for is opened here, by the pass's includer (the caller's ShaderIncludeHandler through
// HandlerIncluder, or ShaderIncluder beside the including file), exactly as the front end would have asked
// it in process, and released when the worker releases it. Includes still open when the compile ends
// (the worker crashed or was stopped) are released at destruction, innermost first, so a handler always
// sees every Open closed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/shader/ShaderIncludeHandler.h"
#include "platform/gpu/shader/ShaderWorkerMessages.h"

namespace Kiv::GpuShader
{

class WorkerIncludeServer
{
public:
    // With a handler every include goes through it; without one, ShaderIncluder resolves them.
    explicit WorkerIncludeServer(ShaderIncludeHandler* handler);
    ~WorkerIncludeServer();
    WorkerIncludeServer(const WorkerIncludeServer&) = delete;
    WorkerIncludeServer& operator=(const WorkerIncludeServer&) = delete;

    IncludeAnswer Open(const IncludeRequest& request);
    // False when the pass has no open include of that id.
    bool Release(const ReleaseNotice& notice);

    // The files the parse pass opened, by the names diagnostics give them, in the order of opening.
    const std::vector<std::string>& ParsedFiles() const;

private:
    class Pass;
    Pass& PassOf(FrontEndPass pass);

    std::unique_ptr<Pass> preprocess_;
    std::unique_ptr<Pass> parse_;
    uint32_t nextId_ = 1;
};

}  // namespace Kiv::GpuShader
