// kiv_shader_worker: runs the HLSL front end for one calling process (HlslCompiler), which starts it and
// speaks to it over a stream socket at descriptor 3 (ShaderWorkerMessages.h). glslang crashes on some
// malformed sources; here such a crash ends this process only, and the caller reports a failed compile.
// The worker serves one compile after another until the caller closes the socket.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "platform/gpu/shader/ShaderWorkerMessages.h"
#include "platform/gpu/shader/worker/HlslFrontEnd.h"
#include "platform/gpu/shader/worker/RemoteIncluder.h"
#include "platform/gpu/shader/worker/WorkerChannel.h"

namespace
{

using namespace Kiv::GpuShader;

constexpr int ChannelFd = 3;
constexpr int ExitUnreadableRequest = 2;

// A crash ends the process on its signal, which the caller names. A sanitizer's handler would instead print
// a report of glslang's fault and end with its own exit code; and no core file is written for a fault the
// caller already reports.
void LetCrashesEndTheProcess()
{
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// A caller that ends while a compile runs (killed, or stopping a compile that does not finish) closes its
// end of the socket: the worker then ends too, whatever the front end is doing, rather than running on
// without anyone to answer.
void EndWhenTheCallerCloses()
{
    std::thread(
        []
        {
            while (true)
            {
                pollfd watched = {ChannelFd, POLLRDHUP, 0};
                if (::poll(&watched, 1, -1) > 0 &&
                    (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
                {
                    ::_exit(0);
                }
            }
        })
        .detach();
}

}  // namespace

int main()
{
    LetCrashesEndTheProcess();
    EndWhenTheCallerCloses();
    HlslFrontEnd::Initialize();
    WorkerChannel channel(ChannelFd);
    WorkerFrame frame;
    while (channel.Receive(&frame))
    {
        CompileRequest request;
        if (frame.type != WorkerMessage::CompileRequest || !DecodeMessage(frame.payload, &request))
        {
            ::_exit(ExitUnreadableRequest);
        }
        RemoteIncluder preprocessIncludes(channel, FrontEndPass::Preprocess);
        RemoteIncluder parseIncludes(channel, FrontEndPass::Parse);
        const FrontEndResult result = HlslFrontEnd::Compile(request.source, request.sourcePath, request.stage,
                                                            preprocessIncludes, parseIncludes);
        CompileReply reply;
        reply.ok = result.ok;
        reply.diagnostics = result.diagnostics;
        if (result.ok)
        {
            reply.container = result.shader.Serialize();
            reply.tables = result.tables;
        }
        if (!channel.Send(EncodeMessage(reply)))
        {
            break;
        }
    }
    // The caller has closed the socket. Nothing is left to report, and a leak check of the front end's
    // process-wide tables would only print into a pipe no one reads: the worker ends at once.
    ::_exit(0);
}
