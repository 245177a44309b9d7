/*
 * Opens a worker's includes in this process and keeps the results alive until they are released.
 * Each of the front end's two passes has a Pass with its own includer and its own list of held
 * results. Open asks the includer, fills the answer and holds the result under a fresh id; Release
 * finds it by that id in the same pass.
 */
#include "platform/gpu/shader/WorkerIncludeServer.h"

#include <optional>
#include <utility>

#include "platform/gpu/shader/HandlerIncluder.h"
#include "platform/gpu/shader/ShaderIncluder.h"

namespace Kiv::GpuShader
{

// The includer of one pass and the includes it holds open for the worker, in the order of opening.
class WorkerIncludeServer::Pass
{
public:
    explicit Pass(ShaderIncludeHandler* handler)
    {
        if (handler != nullptr)
        {
            given_.emplace(*handler);
        }
    }
    // Runs before the members are destroyed, so the includer still exists for each release.
    ~Pass()
    {
        while (!open_.empty())
        {
            Includer().releaseInclude(open_.back().second);
            open_.pop_back();
        }
    }

    glslang::TShader::Includer& Includer()
    {
        // The cast gives both arms of the conditional one type, the includer base class.
        return given_ ? static_cast<glslang::TShader::Includer&>(*given_) : own_;
    }
    const std::vector<std::string>& OpenedFiles() const
    {
        return given_ ? given_->OpenedFiles() : own_.OpenedFiles();
    }

    void Hold(uint32_t id, glslang::TShader::Includer::IncludeResult* result)
    {
        open_.emplace_back(id, result);
    }
    bool Release(uint32_t id)
    {
        // Searches from the newest: with ids 1, 2 and 3 held, releasing 3 matches at the first
        // step.
        for (auto held = open_.rbegin(); held != open_.rend(); ++held)
        {
            if (held->first == id)
            {
                Includer().releaseInclude(held->second);
                // erase needs a forward iterator, and a reverse iterator's base() points one
                // element past its own. For the last element, held.base() is end(), while
                // std::next(held).base() is that element.
                open_.erase(std::next(held).base());
                return true;
            }
        }
        return false;
    }

private:
    ShaderIncluder own_;
    std::optional<HandlerIncluder> given_;
    std::vector<std::pair<uint32_t, glslang::TShader::Includer::IncludeResult*>> open_;
};

WorkerIncludeServer::WorkerIncludeServer(ShaderIncludeHandler* handler)
    : preprocess_(std::make_unique<Pass>(handler)), parse_(std::make_unique<Pass>(handler))
{
}

// The parse pass's includes are released before the preprocessing pass's, which the front end finished
// first.
WorkerIncludeServer::~WorkerIncludeServer()
{
    parse_.reset();
    preprocess_.reset();
}

WorkerIncludeServer::Pass& WorkerIncludeServer::PassOf(FrontEndPass pass)
{
    return pass == FrontEndPass::Parse ? *parse_ : *preprocess_;
}

IncludeAnswer WorkerIncludeServer::Open(const IncludeRequest& request)
{
    Pass& pass = PassOf(request.pass);
    glslang::TShader::Includer& includer = pass.Includer();
    const size_t depth = static_cast<size_t>(request.depth);
    glslang::TShader::Includer::IncludeResult* result =
        request.system
            ? includer.includeSystem(request.headerName.c_str(), request.includerName.c_str(), depth)
            : includer.includeLocal(request.headerName.c_str(), request.includerName.c_str(), depth);
    IncludeAnswer answer;
    if (result == nullptr)
    {
        // A failed include uses up no id and holds nothing, so there is nothing to release for it.
        return answer;
    }
    answer.found = true;
    // Both passes draw on one counter, so an id is not repeated between them.
    answer.id = nextId_++;
    answer.name = result->headerName;
    if (result->headerLength > 0)
    {
        answer.text.assign(result->headerData, result->headerLength);
    }
    pass.Hold(answer.id, result);
    return answer;
}

bool WorkerIncludeServer::Release(const ReleaseNotice& notice)
{
    return PassOf(notice.pass).Release(notice.id);
}

const std::vector<std::string>& WorkerIncludeServer::ParsedFiles() const
{
    return parse_->OpenedFiles();
}

}  // namespace Kiv::GpuShader
