#pragma once
// A shader of one stage: GLSL 450 source plus the register table it is bound by.
#include <memory>
#include <mutex>
#include <string>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Object.h"
#include "platform/gpu/ShaderReflection.h"

namespace Kiv::Gpu
{

// What a shader is made from. Today: GLSL whose declarations give the register table (GlslScanner.h).
// The compiled shader container (HLSL -> SPIR-V) plugs in here: its loader turns SPIR-V into GLSL and
// fills `reflection` from SPIR-V reflection, and sets `hasReflection`.
struct ShaderSource
{
    std::string glsl;
    ShaderReflection reflection;
    bool hasReflection = false;
};

class Shader final : public Object
{
public:
    Shader(std::shared_ptr<DeviceCore> core, ShaderStage stage, std::string glsl, ShaderReflection reflection)
        : Object(ObjectKind::Shader, std::move(core)),
          stage_(stage),
          glsl_(std::move(glsl)),
          reflection_(std::move(reflection))
    {
    }
    ShaderStage Stage() const { return stage_; }
    const std::string& Glsl() const { return glsl_; }
    const ShaderReflection& Reflection() const { return reflection_; }

    // Driver messages when the GL program failed to build (then draws with this shader are skipped).
    std::string InfoLog() const;
    void SetInfoLog(std::string log);
    bool Failed() const;

private:
    ShaderStage stage_;
    std::string glsl_;
    ShaderReflection reflection_;
    mutable std::mutex logMutex_;
    std::string infoLog_;
    bool failed_ = false;
};

}  // namespace Kiv::Gpu
