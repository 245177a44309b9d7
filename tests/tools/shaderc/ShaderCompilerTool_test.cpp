/*
 * Calls the shader compiler tool in-process through ShaderCompilerTool::Run and checks its return
 * code, its messages and the files it leaves behind. The code is 0 for a written container, 1 for
 * a refused source and 2 for bad arguments. Sources come from the fixture directory or are made by
 * the test, and outputs go to a temporary directory of the test's own. Containers that were
 * written are parsed back with CompiledShader::Parse, so the checks cover the stored defaults and
 * not just the return code.
 */
#include "tools/shaderc/ShaderCompilerTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "tests/support/WatchedFifo.h"

namespace Kiv::Tools
{
namespace
{

namespace fs = std::filesystem;

// Without KIV_SOURCE_DIR the path is relative to the working directory, so the tests must then
// start from the root of the source tree.
std::string Fixture(const std::string& name)
{
    const char* dir = std::getenv("KIV_SOURCE_DIR");
    const std::string root = dir ? dir : ".";
    return root + "/tests/tools/shaderc/fixtures/" + name;
}

class ShaderCompilerToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the path keeps tests that run in parallel processes out of each
        // other's directory.
        out_ = fs::temp_directory_path() /
               ("kiv_shaderc_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left files, and an old .cso would fail the
        // checks that nothing was written. The directory is not created here, so a successful run
        // also shows that the tool makes the missing parents of its output.
        fs::remove_all(out_);
    }
    void TearDown() override { fs::remove_all(out_); }

    int Run(const std::vector<std::string>& args)
    {
        // Drops the text of the previous run, so that a loop over several cases cannot find its
        // expected message in an earlier case's output.
        messages_.str("");
        return ShaderCompilerTool::Run(args, messages_);
    }

    fs::path out_;
    std::ostringstream messages_;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(ShaderCompilerToolTest, WritesTheContainerWithDefaultsAndTheIncludeDependencies)
{
    const fs::path output = out_ / "Shaders" / "Good_PS.cso";
    const fs::path depfile = out_ / "Good_PS.d";
    ASSERT_EQ(Run({Fixture("Good_PS.hlsl"), output.string(), "--depfile", depfile.string()}), 0)
        << messages_.str();
    const std::string bytes = ReadAll(output);
    std::string error;
    const auto shader = GpuShader::CompiledShader::Parse(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(shader) << error;
    EXPECT_EQ(shader->stage, GpuShader::HlslStage::Pixel);
    // The asserts stop the test on null, as Tiling's result is dereferenced below.
    ASSERT_NE(shader->FindDefault("MaterialBuffer", "Roughness"), nullptr);
    ASSERT_NE(shader->FindDefault("MaterialBuffer", "Tiling"), nullptr);
    EXPECT_EQ(shader->FindDefault("MaterialBuffer", "Tiling")->bytes.size(), 8u);
    // A lookup that answered for every name would pass the checks above but fail here.
    EXPECT_EQ(shader->FindDefault("MaterialBuffer", "Metalness"), nullptr);

    const std::string deps = ReadAll(depfile);
    // Searching backwards from position 0 can only match at the very start, so the output path
    // must be the rule's target and not merely appear somewhere.
    EXPECT_EQ(deps.rfind(output.string() + ":", 0), 0u) << deps;
    // The include is expected under its resolved absolute path, whatever spelling the source used.
    EXPECT_NE(deps.find(fs::weakly_canonical(Fixture("Shared.hlsl")).string()), std::string::npos) << deps;
    EXPECT_FALSE(fs::exists(output.string() + ".tmp"));
}

// What Direct3D 11 compiles, the tool compiles: one source holding every edge the tool once refused.
TEST_F(ShaderCompilerToolTest, ValidHlslAtTheEdgesCompilesWithItsDefaults)
{
    const fs::path output = out_ / "Edges_PS.cso";
    ASSERT_EQ(Run({Fixture("Edges_PS.hlsl"), output.string()}), 0) << messages_.str();
    const std::string bytes = ReadAll(output);
    std::string error;
    const auto shader = GpuShader::CompiledShader::Parse(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(shader) << error;
    // Copies the floats' raw bytes, so defaults are compared bit for bit, with no tolerance.
    const auto floats = [](std::initializer_list<float> values)
    {
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    };
    // The sizes are checked along with the values: Weights must be exactly 24 bytes, six floats
    // with no padding between or after them, and Mode is the integer 8 as four little-endian
    // bytes.
    const struct
    {
        const char* buffer;
        const char* variable;
        std::vector<uint8_t> bytes;
    } expected[] = {
        {"Palette", "Colours", floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"Palette", "Weights", floats({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})},
        {"MaterialBuffer", "Tint", floats({1, 1, 1, 1})},
        {"MaterialBuffer", "Mode", {8, 0, 0, 0}},
        {"MaterialBuffer", "Turn", floats({0, 1, 1, 0})},
    };
    for (const auto& value : expected)
    {
        const GpuShader::CbufferDefault* found = shader->FindDefault(value.buffer, value.variable);
        ASSERT_NE(found, nullptr) << value.variable;
        EXPECT_EQ(found->bytes, value.bytes) << value.variable;
    }
}

TEST_F(ShaderCompilerToolTest, RefusalsNameTheFileTheBufferAndTheMember)
{
    // Each text in expected is searched for on its own, so their order in the message does not
    // matter.
    struct Case
    {
        const char* file;
        std::vector<std::string> expected;
    };
    // The groupshared figure, 8589934588, is 2^33 - 4: a byte count kept in 32 bits would wrap and
    // print 4294967292 instead.
    const Case cases[] = {
        // The front end crashes on this one: the build step fails with a message, and the tool goes on.
        {"Crash_PS.hlsl", {"Crash_PS.hlsl(1,1): error X3000: the shader compiler crashed (signal "}},
        {"NotStd140_PS.hlsl", {"NotStd140_PS.hlsl", "cbuffer ParticleBuffer", "member Velocity", "std140"}},
        {"TightMismatch_PS.hlsl", {"TightMismatch_PS.hlsl", "cbuffer MaterialBuffer", "member Tint", "16"}},
        {"UnusedBad_PS.hlsl", {"UnusedBad_PS.hlsl", "cbuffer Unused", "member B"}},
        // Beyond what a Direct3D 11 device runs.
        {"BeyondBuffer_PS.hlsl",
         {"BeyondBuffer_PS.hlsl(1,1): error X3000: cbuffer Lights member Colours: the buffer takes 70000 "
          "16-byte "
          "constants; a constant buffer holds at most 4096"}},
        {"BeyondArray_PS.hlsl",
         {"BeyondArray_PS.hlsl(1,1): error X3000: array samples: the shader's temporary arrays take 200000 "
          "registers; a shader holds at most 4096"}},
        {"BeyondSlots_PS.hlsl",
         {"BeyondSlots_PS.hlsl(1,1): error X3000: cbuffer Fourteenth: it takes slot b14; a shader stage has "
          "14 "
          "constant-buffer slots (b0 to b13)"}},
        {"BeyondShared_CS.hlsl",
         {"BeyondShared_CS.hlsl(1,1): error X3000: groupshared Shared: the shader's groupshared memory takes "
          "8589934588 bytes; a thread group shares at most 32768"}},
        // What Direct3D's compiler refuses: two resources read in one register, and a pixel shader's
        // unordered-access view among its render targets' slots.
        {"Overlap_PS.hlsl",
         {"Overlap_PS.hlsl(1,1): error X3000: sampler Clamp (slot s3) and sampler Wrap (slot s3) both take "
          "slot s3; a slot holds one resource"}},
        {"UavBelowTarget_PS.hlsl",
         {"UavBelowTarget_PS.hlsl(1,1): error X3000: texture Trail: it takes slot u0, among the pixel "
          "shader's 1 render target; a pixel shader's unordered-access views share the output slots and "
          "start after its render targets, at u1"}},
        // What the front end cannot compile, whatever its spelling.
        {"TypedefAppends_CS.hlsl",
         {"TypedefAppends_CS.hlsl(1,1): error X3000: buffer Queues: an array of AppendStructuredBuffer "
          "cannot be compiled here; declare each buffer on its own, at a register of its own"}},
        {"Broken_PS.hlsl", {"Broken_PS.hlsl(3,", "error", "missing"}},
        {"Helpers.hlsl", {"Helpers.hlsl", "_VS, _PS, _GS, _CS"}},
        {"DoesNotExist_PS.hlsl", {"DoesNotExist_PS.hlsl", "cannot read"}},
    };
    for (const Case& c : cases)
    {
        // Every case writes to a name of its own, such as Broken_PS.hlsl.cso, so the check for a
        // missing output cannot be upset by another case.
        const fs::path output = out_ / (std::string(c.file) + ".cso");
        EXPECT_EQ(Run({Fixture(c.file), output.string()}), 1) << c.file;
        for (const std::string& text : c.expected)
        {
            EXPECT_NE(messages_.str().find(text), std::string::npos) << c.file << ": " << messages_.str();
        }
        EXPECT_FALSE(fs::exists(output)) << c.file << ": nothing is written on failure";
    }
}

// The tool reads its source as the engine does: a FIFO would hold the build until a writer came, and a
// file of any size would be read whole. Each is refused unread, naming the file and the reason.
TEST_F(ShaderCompilerToolTest, FifosAndOversizedSourcesAreRefusedUnread)
{
    // SetUp only clears the directory, and both sources are created inside it before the tool
    // runs.
    fs::create_directories(out_);
    const fs::path fifo = out_ / "Fifo_PS.hlsl";
    const fs::path huge = out_ / "Huge_PS.hlsl";
    KivTest::WatchedFifo watched(fifo);
    ASSERT_TRUE(watched.Made());
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before it is resized.
        std::ofstream(huge) << "float4 main() : SV_Target { return 1; }\n";
    }
    // One byte over the limit is the smallest size to be refused. The file still begins with a
    // valid shader, so only its size can be the reason.
    fs::resize_file(huge, GpuShader::HlslCompiler::MaxSourceBytes + 1);
    const std::pair<fs::path, std::string> cases[] = {
        {fifo, "it is a named pipe, not a regular file"},
        {huge, "it holds " + std::to_string(GpuShader::HlslCompiler::MaxSourceBytes + 1) + " bytes"},
    };
    for (const auto& [source, reason] : cases)
    {
        const fs::path output = out_ / (source.stem().string() + ".cso");
        EXPECT_EQ(Run({source.string(), output.string()}), 1) << source;
        EXPECT_NE(messages_.str().find(source.string() + ": error: cannot read the file: " + reason),
                  std::string::npos)
            << messages_.str();
        EXPECT_FALSE(fs::exists(output)) << source;
    }
    // Asked after both runs, since it reports whether anything opened the FIFO in the meantime.
    EXPECT_FALSE(watched.Release()) << "the FIFO was opened";
}

TEST_F(ShaderCompilerToolTest, BadArgumentsAreUsageErrors)
{
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(messages_.str().find("usage"), std::string::npos);
    // A third argument that is no option is refused before any source matters: the result is 2,
    // not the 1 of an unreadable file.
    EXPECT_EQ(Run({"a_PS.hlsl", "b.cso", "c"}), 2);
}

}  // namespace
}  // namespace Kiv::Tools
