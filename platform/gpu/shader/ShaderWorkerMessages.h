#pragma once
// The messages between the HLSL compiler (in the calling process) and its worker program,
// kiv_shader_worker, which runs the front end where a crash of it cannot take the caller down. They travel
// over one stream socket, each as a frame (ShaderWorkerFrames.h).
//
// One compile: the caller sends a CompileRequest. The worker answers with any number of IncludeRequests,
// each of which waits for the caller's IncludeAnswer, and ReleaseNotices (no answer), in the order the
// front end opens and releases its includes, then with one CompileReply. The caller resolves every include
// (through its include handler or beside the including file), so both know the same files by the same
// names.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/shader/ConstantTable.h"
#include "platform/gpu/shader/HlslStage.h"

namespace Kiv::GpuShader
{

enum class WorkerMessage : uint32_t
{
    CompileRequest = 1,
    IncludeRequest = 2,
    IncludeAnswer = 3,
    ReleaseNotice = 4,
    CompileReply = 5,
};

// The front end reads a source twice: once to preprocess it (cbuffer initial values are read from that
// text), once to parse it. Each pass has its own includes.
enum class FrontEndPass : uint32_t
{
    Preprocess = 0,
    Parse = 1,
};

struct CompileRequest
{
    HlslStage stage = HlslStage::Pixel;
    std::string sourcePath;
    std::string source;
};

struct IncludeRequest
{
    FrontEndPass pass = FrontEndPass::Preprocess;
    bool system = false;  // <name> rather than "name"
    std::string headerName;
    std::string includerName;
    uint64_t depth = 0;
};

struct IncludeAnswer
{
    bool found = false;
    uint32_t id = 0;   // names the include in its ReleaseNotice
    std::string name;  // as diagnostics and nested includes know the file
    std::string text;
};

struct ReleaseNotice
{
    FrontEndPass pass = FrontEndPass::Preprocess;
    uint32_t id = 0;
};

struct CompileReply
{
    bool ok = false;
    std::string diagnostics;            // in the engine's "file(line,col): error X3000: ..." form
    std::vector<uint8_t> container;     // the compiled shader (CompiledShader::Serialize) when ok
    std::vector<ConstantTable> tables;  // the source's static const tables, which the code keeps unnamed
};

// Each message as a whole frame, ready to send.
std::vector<uint8_t> EncodeMessage(const CompileRequest& message);
std::vector<uint8_t> EncodeMessage(const IncludeRequest& message);
std::vector<uint8_t> EncodeMessage(const IncludeAnswer& message);
std::vector<uint8_t> EncodeMessage(const ReleaseNotice& message);
std::vector<uint8_t> EncodeMessage(const CompileReply& message);

// A frame's payload read back; false when it is not a whole message of that kind.
bool DecodeMessage(const std::vector<uint8_t>& payload, CompileRequest* message);
bool DecodeMessage(const std::vector<uint8_t>& payload, IncludeRequest* message);
bool DecodeMessage(const std::vector<uint8_t>& payload, IncludeAnswer* message);
bool DecodeMessage(const std::vector<uint8_t>& payload, ReleaseNotice* message);
bool DecodeMessage(const std::vector<uint8_t>& payload, CompileReply* message);

}  // namespace Kiv::GpuShader
