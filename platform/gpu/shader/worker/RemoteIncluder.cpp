#include "platform/gpu/shader/worker/RemoteIncluder.h"

#include <unistd.h>

#include <string>

namespace Kiv::GpuShader
{
namespace
{

// What an include's IncludeResult keeps: the text it points into and the caller's name for the include.
struct HeldInclude
{
    std::string text;
    uint32_t id = 0;
};

[[noreturn]] void CallerGone()
{
    // Without its caller the compile has no one to answer: the worker ends at once, as it does when the
    // caller closes the socket between compiles.
    ::_exit(0);
}

}  // namespace

glslang::TShader::Includer::IncludeResult* RemoteIncluder::includeLocal(const char* headerName,
                                                                        const char* includerName,
                                                                        size_t depth)
{
    return Ask(false, headerName, includerName, depth);
}

glslang::TShader::Includer::IncludeResult* RemoteIncluder::includeSystem(const char* headerName,
                                                                         const char* includerName,
                                                                         size_t depth)
{
    return Ask(true, headerName, includerName, depth);
}

glslang::TShader::Includer::IncludeResult* RemoteIncluder::Ask(bool system, const char* headerName,
                                                               const char* includerName, size_t depth)
{
    IncludeRequest request;
    request.pass = pass_;
    request.system = system;
    request.headerName = headerName ? headerName : "";
    request.includerName = includerName ? includerName : "";
    request.depth = depth;
    WorkerFrame frame;
    IncludeAnswer answer;
    if (!channel_.Send(EncodeMessage(request)) || !channel_.Receive(&frame) ||
        frame.type != WorkerMessage::IncludeAnswer || !DecodeMessage(frame.payload, &answer))
    {
        CallerGone();
    }
    if (!answer.found)
    {
        return nullptr;
    }
    auto* held = new HeldInclude{std::move(answer.text), answer.id};
    return new IncludeResult(answer.name, held->text.data(), held->text.size(), held);
}

void RemoteIncluder::releaseInclude(IncludeResult* result)
{
    if (result == nullptr)
    {
        return;
    }
    auto* held = static_cast<HeldInclude*>(result->userData);
    ReleaseNotice notice;
    notice.pass = pass_;
    notice.id = held->id;
    delete held;
    delete result;
    if (!channel_.Send(EncodeMessage(notice)))
    {
        CallerGone();
    }
}

}  // namespace Kiv::GpuShader
