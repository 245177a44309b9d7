#pragma once
// The resources a parsed source declares without a register, marked so that the compiled code tells them
// from those given one: the front end would bind them all at register 0. Each gets a binding of
// ImplicitRegisters::ImplicitMark plus its place in the declaration order (the global cbuffer, which
// holds the source's loose constants, first); the library gives them their registers (ImplicitRegisters.h).
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kiv::GpuShader
{

class ImplicitRegisterMarks
{
public:
    // Gives each such resource of the linked program's tree a binding of its own that no explicit register
    // takes, before the code is made. The refusal when there are more than 16-bit bindings tell apart.
    std::optional<std::string> Mark(const glslang::TProgram& program, EShLanguage language);
    // Turns those bindings in the code made from the tree into the marks.
    void Renumber(std::vector<uint32_t>* spirv) const;

private:
    std::unordered_map<uint32_t, uint32_t> places_;  // binding given in the tree -> place in the order
};

}  // namespace Kiv::GpuShader
