// Both backends answer bad input the same way, and that answer is the expected one.
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"
#include "ValidationCases.h"

namespace Kiv::Gpu::Test
{
namespace
{

// Runs each case on the GL device and then on the null device, and compares the error texts as
// well as the results.
TEST(GpuValidation, NullBackendAnswersLikeTheGlBackend)
{
    auto gl = MakeDevice(BackendKind::Gl);
    auto null = MakeDevice(BackendKind::Null);
    ASSERT_NE(gl, nullptr);
    ASSERT_NE(null, nullptr);
    for (const ValidationCase& c : ValidationCases())
    {
        SCOPED_TRACE(c.name);
        const Result glAnswer = c.run(*gl);
        // LastErrorMessage takes no device, so the text is copied before the second run can
        // replace it. After Ok it is left out, as it could stem from an earlier failure.
        const std::string glMessage = glAnswer == Result::Ok ? "" : LastErrorMessage();
        const Result nullAnswer = c.run(*null);
        const std::string nullMessage = nullAnswer == Result::Ok ? "" : LastErrorMessage();
        EXPECT_EQ(glAnswer, c.expected) << glMessage;
        EXPECT_EQ(nullAnswer, glAnswer);
        EXPECT_EQ(nullMessage, glMessage);
    }
    EXPECT_EQ(gl->GlErrorCount(), 0u) << gl->LastGlError();
}

// The source is valid up to an undefined function. The shader must stay null, and the message must
// carry the compiler's own text, recognised by the function's name.
TEST(GpuValidation, GlslTheDriverRefusesGivesCompileFailed)
{
    auto device = MakeDevice();
    ShaderSource source;
    source.glsl = "#version 450 core\nvoid main() { undefined_call(); }\n";
    std::shared_ptr<Shader> shader;
    EXPECT_EQ(device->CreateShader(ShaderStage::Pixel, source, &shader), Result::CompileFailed);
    EXPECT_EQ(shader, nullptr);
    EXPECT_NE(std::string(LastErrorMessage()).find("undefined_call"), std::string::npos)
        << LastErrorMessage();
}

}  // namespace
}  // namespace Kiv::Gpu::Test
