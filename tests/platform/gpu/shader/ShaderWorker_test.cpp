// The compile worker program as the HLSL compiler runs it: one worker kept for the compiles of a process,
// stopped at the time and memory limits with a message that says so, replaced when it has gone, and every
// ended worker reaped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderWorkerFrames.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr const char* SoundSource = "float4 main() : SV_Target { return float4(0, 1, 0, 1); }";

struct Child
{
    pid_t pid = 0;
    char state = 0;
};

// The workers this process started, running or ended and not yet reaped. The system keeps 15 characters of
// a program's name.
std::vector<Child> WorkerChildren()
{
    const std::string name = std::string("kiv_shader_worker").substr(0, 15);
    std::vector<Child> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
        {
            continue;
        }
        const size_t open = text.find('(');
        const size_t close = text.rfind(')');
        Child child;
        int parent = 0;
        if (open == std::string::npos || close == std::string::npos ||
            text.substr(open + 1, close - open - 1) != name ||
            std::sscanf(text.c_str() + close + 1, " %c %d", &child.state, &parent) != 2 || parent != getpid())
        {
            continue;
        }
        child.pid = std::stoi(text.substr(0, open));
        children.push_back(child);
    }
    return children;
}

// Sets the limits for one test and puts the ones before back after it.
class LimitsFor
{
public:
    explicit LimitsFor(const HlslCompileLimits& limits) : before_(HlslCompiler::SetLimits(limits)) {}
    ~LimitsFor() { HlslCompiler::SetLimits(before_); }

private:
    HlslCompileLimits before_;
};

// Macros that double at every level: 2^40 of them never finish.
std::string DoublingMacros(const char* first, const char* join)
{
    std::string text = std::string("#define M0 ") + first + "\n";
    for (int level = 1; level <= 40; ++level)
    {
        text += "#define M" + std::to_string(level) + " M" + std::to_string(level - 1) + join + "M" +
                std::to_string(level - 1) + "\n";
    }
    return text;
}

TEST(ShaderWorker, OneWorkerServesTheCompilesOfTheProcess)
{
    ASSERT_TRUE(HlslCompiler::Compile(SoundSource, "/virtual/First_PS.hlsl", HlslStage::Pixel).ok);
    const std::vector<Child> first = WorkerChildren();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(HlslCompiler::Compile(SoundSource, "/virtual/Second_PS.hlsl", HlslStage::Pixel).ok);
    const std::vector<Child> second = WorkerChildren();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].pid, first[0].pid);
}

// A worker ended between compiles (killed from outside, as by the system when memory runs out) is reaped
// and replaced by the next compile, which writing to the dead one's socket must not end.
TEST(ShaderWorker, AWorkerKilledBetweenCompilesIsReplaced)
{
    ASSERT_TRUE(HlslCompiler::Compile(SoundSource, "/virtual/Before_PS.hlsl", HlslStage::Pixel).ok);
    const std::vector<Child> before = WorkerChildren();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(::kill(before[0].pid, SIGKILL), 0);
    // Until it has ended, the compile could still reach it. Its state in /proc is no sign of that: a worker
    // with threads shows as ended while they are still ending, and cannot yet be reaped. Asked without
    // reaping it, the system says when it can be.
    siginfo_t ended{};
    for (int wait = 0; wait < 500; ++wait)
    {
        ended.si_pid = 0;
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(before[0].pid), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
        if (ended.si_pid == before[0].pid)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(ended.si_pid, before[0].pid) << "the killed worker did not end";
    const HlslCompileResult result =
        HlslCompiler::Compile(SoundSource, "/virtual/After_PS.hlsl", HlslStage::Pixel);
    EXPECT_TRUE(result.ok) << result.diagnostics;
    const std::vector<Child> after = WorkerChildren();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].pid, before[0].pid);
    EXPECT_NE(after[0].state, 'Z');
}

// A source whose preprocessing does not finish (a condition over macros that double 40 times): the worker
// is stopped at the time limit and the compile fails saying so; the next compile has a new worker.
TEST(ShaderWorker, ACompilePastTheTimeLimitIsStopped)
{
    const LimitsFor limits({std::chrono::milliseconds(1500), size_t{2048} << 20});
    const std::string source =
        DoublingMacros("1", "+") + "#if M40\n#endif\nfloat4 main() : SV_Target { return 0; }\n";
    const auto start = std::chrono::steady_clock::now();
    const HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Slow_PS.hlsl", HlslStage::Pixel);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(
        result.diagnostics,
        "/virtual/Slow_PS.hlsl(1,1): error X3000: the shader compiler did not finish this shader within "
        "1.5 s and was stopped\n");
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(30));
    for (const Child& child : WorkerChildren())
    {
        EXPECT_NE(child.state, 'Z') << child.pid;
    }
    const HlslCompileResult next =
        HlslCompiler::Compile(SoundSource, "/virtual/Next_PS.hlsl", HlslStage::Pixel);
    EXPECT_TRUE(next.ok) << next.diagnostics;
}

// A source whose preprocessed text grows without end (a macro that doubles 40 times): the worker is stopped
// when its memory passes the limit, long before the time limit.
TEST(ShaderWorker, ACompilePastTheMemoryLimitIsStopped)
{
    const LimitsFor limits({std::chrono::seconds(300), size_t{384} << 20});
    // Each expansion writes a long name, so the text grows fast.
    const std::string source = DoublingMacros(std::string(1000, 'x').c_str(), " ") + "M40\n";
    const auto start = std::chrono::steady_clock::now();
    const HlslCompileResult result =
        HlslCompiler::Compile(source, "/virtual/Large_PS.hlsl", HlslStage::Pixel);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.diagnostics,
              "/virtual/Large_PS.hlsl(1,1): error X3000: the shader compiler used more than 384 MiB on this "
              "shader and was stopped\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(300));
    const HlslCompileResult next =
        HlslCompiler::Compile(SoundSource, "/virtual/Next_PS.hlsl", HlslStage::Pixel);
    EXPECT_TRUE(next.ok) << next.diagnostics;
}

// Frames come out whole however the stream is cut; a frame the protocol does not know breaks the stream.
TEST(ShaderWorkerFrames, FramesAreReassembledFromAnyPiecesAndUnknownOnesBreakTheStream)
{
    IncludeRequest request;
    request.pass = FrontEndPass::Parse;
    request.system = true;
    request.headerName = "Common.hlsl";
    request.includerName = "/virtual/Main_PS.hlsl";
    request.depth = 3;
    CompileReply reply;
    reply.ok = true;
    reply.diagnostics = "warning";
    reply.container = {1, 2, 3};
    reply.tables = {{"Weights", 9, 0x0123456789abcdefull}, {"", 0, 7}};
    std::vector<uint8_t> stream = EncodeMessage(request);
    const std::vector<uint8_t> second = EncodeMessage(reply);
    stream.insert(stream.end(), second.begin(), second.end());
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{8}, size_t{9}, stream.size()})
    {
        ShaderWorkerFrames frames;
        std::vector<WorkerFrame> taken;
        for (size_t at = 0; at < stream.size(); at += piece)
        {
            frames.Append(stream.data() + at, std::min(piece, stream.size() - at));
            WorkerFrame frame;
            while (frames.Take(&frame) == ShaderWorkerFrames::Next::Frame)
            {
                taken.push_back(frame);
            }
        }
        ASSERT_EQ(taken.size(), 2u) << piece;
        IncludeRequest readRequest;
        CompileReply readReply;
        ASSERT_EQ(taken[0].type, WorkerMessage::IncludeRequest);
        ASSERT_TRUE(DecodeMessage(taken[0].payload, &readRequest));
        EXPECT_EQ(readRequest.headerName, request.headerName);
        EXPECT_EQ(readRequest.includerName, request.includerName);
        EXPECT_EQ(readRequest.depth, 3u);
        EXPECT_TRUE(readRequest.system);
        EXPECT_EQ(readRequest.pass, FrontEndPass::Parse);
        ASSERT_EQ(taken[1].type, WorkerMessage::CompileReply);
        ASSERT_TRUE(DecodeMessage(taken[1].payload, &readReply));
        EXPECT_EQ(readReply.container, reply.container);
        EXPECT_EQ(readReply.tables, reply.tables);
        EXPECT_FALSE(DecodeMessage(taken[1].payload, &readRequest)) << "a reply is no include request";
    }

    const uint8_t unknownType[] = {9, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t tooLarge[] = {5, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f};
    for (const auto* header : {unknownType, tooLarge})
    {
        ShaderWorkerFrames frames;
        frames.Append(header, 8);
        WorkerFrame frame;
        EXPECT_EQ(frames.Take(&frame), ShaderWorkerFrames::Next::Broken);
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
