#pragma once
// A headless OpenGL 4.5 core context on EGL's surfaceless platform (llvmpipe), current on the calling
// thread, with Direct3D's clip conventions set; for drawing generated GLSL in tests.
#include <string>

namespace Kiv::GpuShader::ShaderTest
{

class EglContext
{
public:
    EglContext();
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

}  // namespace Kiv::GpuShader::ShaderTest
