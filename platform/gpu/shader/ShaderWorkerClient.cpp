/*
 * Carries out one compile as an exchange of frames with the worker process. Compile sends the
 * request, then loops: it answers include requests, passes on release notices, and returns when
 * the compile reply arrives. The stop and send lambdas share the optional failure; once stop has
 * set it, the worker is stopped, the loop ends and the text becomes the diagnostics. One deadline
 * covers the whole exchange.
 */
#include "platform/gpu/shader/ShaderWorkerClient.h"

#include <cstdio>
#include <optional>

#include "platform/gpu/shader/ShaderWorkerMessages.h"
#include "platform/gpu/shader/WorkerIncludeServer.h"

namespace Kiv::GpuShader
{
namespace
{

using Clock = ShaderWorkerProcess::Clock;

std::string Failure(const std::string& sourcePath, const std::string& what)
{
    return sourcePath + "(1,1): error X3000: " + what + '\n';
}

// Measures the whole frame, header included, so a payload of exactly MaxPayload still fits. A
// larger one would be taken as a broken stream by ShaderWorkerFrames::Take.
bool Fits(const std::vector<uint8_t>& frame)
{
    return frame.size() <= ShaderWorkerFrames::HeaderSize + ShaderWorkerFrames::MaxPayload;
}

// "20 s", "0.5 s"
std::string Seconds(std::chrono::milliseconds time)
{
    // %g writes at most six significant digits, so the text fits the array for any duration.
    char text[32];
    std::snprintf(text, sizeof(text), "%g s", static_cast<double>(time.count()) / 1000.0);
    return text;
}

// Whole MiB, rounded down: 256u << 20 gives "256 MiB", and one and a half MiB give "1 MiB".
std::string MiB(size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

HlslCompileResult ShaderWorkerClient::Compile(std::string_view source, const std::string& sourcePath,
                                              HlslStage stage, ShaderIncludeHandler* includeHandler,
                                              const HlslCompileLimits& limits)
{
    HlslCompileResult result;
    // Encoded once, as a second attempt sends the same bytes again.
    const std::vector<uint8_t> request =
        EncodeMessage(CompileRequest{stage, sourcePath, std::string(source)});
    // Refused before the worker is touched, so one that is running stays ready for the next
    // compile.
    if (!Fits(request))
    {
        result.diagnostics = Failure(sourcePath, "the source is larger than the shader compiler takes (" +
                                                     MiB(ShaderWorkerFrames::MaxPayload) + ")");
        return result;
    }
    // A fixed point in time rather than a wait per step: starting the worker, sending, serving
    // includes and receiving all draw on the same allowance.
    const Clock::time_point deadline = Clock::now() + limits.time;
    WorkerIncludeServer includes(includeHandler);
    std::optional<std::string> failure;
    // Why the worker is stopped: what the message says happened, unless the worker's own end says more.
    auto stop = [&](const std::string& what)
    {
        const std::string how = process_.Stop();
        // The way the worker ended is used only when the caller passes an empty text, having no
        // reason of its own to give.
        failure = what.empty() ? "the shader compiler " + how + " while compiling this shader" : what;
        const std::string line = process_.ErrorLine();
        if (!line.empty())
        {
            *failure += "; it wrote: " + line;
        }
    };
    auto send = [&](const std::vector<uint8_t>& frame)
    {
        if (!process_.Send(frame, deadline))
        {
            // A send that fails after the deadline is reported as a timeout. Before it, the empty
            // text makes stop report how the worker ended.
            stop(Clock::now() >= deadline ? "the shader compiler did not finish this shader within " +
                                                Seconds(limits.time) + " and was stopped"
                                          : "");
            return false;
        }
        return true;
    };

    // A worker can end between compiles (killed from outside) and be found gone only when the request is
    // written: a new one is started, once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::string error;
        // A worker kept from an earlier compile is used as it is. One that cannot be started ends
        // the compile at once, without a second attempt.
        if (!process_.Running() && !process_.Start(&error))
        {
            result.diagnostics = Failure(sourcePath, "the shader compiler could not be started: " + error);
            return result;
        }
        // Clears the failure of the first attempt; left set, it would keep the loop below from
        // running after the second send succeeded.
        failure.reset();
        if (send(request))
        {
            break;
        }
    }

    // Left either by the return on a compile reply or by a failure. Inside the switch, continue
    // goes back to this test after stop has set failure, while break goes on to the frame just
    // received.
    while (!failure)
    {
        WorkerFrame frame;
        switch (process_.Receive(&frame, deadline, limits.memoryBytes))
        {
            case ShaderWorkerProcess::Wait::Frame:
                break;
            case ShaderWorkerProcess::Wait::Ended:
                stop("");
                continue;
            case ShaderWorkerProcess::Wait::TimedOut:
                stop("the shader compiler did not finish this shader within " + Seconds(limits.time) +
                     " and was stopped");
                continue;
            case ShaderWorkerProcess::Wait::OverMemory:
                stop("the shader compiler used more than " + MiB(limits.memoryBytes) +
                     " on this shader and was stopped");
                continue;
            case ShaderWorkerProcess::Wait::Broken:
                stop("the shader compiler's answer could not be read, and it was stopped");
                continue;
        }
        const std::string unreadable = "the shader compiler's answer could not be read, and it was stopped";
        if (frame.type == WorkerMessage::IncludeRequest)
        {
            IncludeRequest include;
            if (!DecodeMessage(frame.payload, &include))
            {
                stop(unreadable);
                continue;
            }
            // The answer is sent back whether or not the file was found; a missing file does not
            // stop the worker here.
            const IncludeAnswer answer = includes.Open(include);
            const std::vector<uint8_t> reply = EncodeMessage(answer);
            // Checked before sending, so the message can name the file that is too large.
            if (!Fits(reply))
            {
                stop("the included file " + answer.name + " is larger than the shader compiler takes (" +
                     MiB(ShaderWorkerFrames::MaxPayload) + ")");
                continue;
            }
            // The result can be ignored: a failed send has set failure, which ends the loop.
            send(reply);
        }
        else if (frame.type == WorkerMessage::ReleaseNotice)
        {
            ReleaseNotice notice;
            // A notice gets no reply. One that the include server does not accept counts as an
            // unreadable answer.
            if (!DecodeMessage(frame.payload, &notice) || !includes.Release(notice))
            {
                stop(unreadable);
            }
        }
        else if (frame.type == WorkerMessage::CompileReply)
        {
            CompileReply reply;
            std::optional<CompiledShader> shader;
            // The container is parsed only for a compile that succeeded, and shader stays empty
            // otherwise. Nothing is moved into result until the whole reply has been read, so a
            // bad one leaves no trace there.
            if (!DecodeMessage(frame.payload, &reply) ||
                (reply.ok &&
                 !(shader = CompiledShader::Parse(reply.container.data(), reply.container.size()))))
            {
                stop(unreadable);
                continue;
            }
            result.ok = reply.ok;
            result.diagnostics = std::move(reply.diagnostics);
            result.tables = std::move(reply.tables);
            if (shader)
            {
                result.shader = std::move(*shader);
            }
            // The front end can fail with warnings only (a source without its entry point links with a
            // warning and makes no code): a failed compile always names its error.
            if (!result.ok && result.diagnostics.find("): error ") == std::string::npos)
            {
                // Appended, so the warnings that did arrive are kept ahead of it.
                result.diagnostics += Failure(sourcePath, "the front end made no code for this shader");
            }
            result.includedFiles = includes.ParsedFiles();
            return result;
        }
        else
        {
            // The framing accepts every known message type, so one that only this side sends, such
            // as CompileRequest, is refused here.
            stop(unreadable);
        }
    }
    // Reached only with failure set, either by the sends above or in the loop. The files included
    // up to then are still reported.
    result.diagnostics = Failure(sourcePath, *failure);
    result.includedFiles = includes.ParsedFiles();
    return result;
}

}  // namespace Kiv::GpuShader
