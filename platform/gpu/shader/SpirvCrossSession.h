#pragma once
// One SPIRV-Cross context and compiler over a SPIR-V module, released together. The module is validated
// and checked against what a Direct3D 11 device runs (ShaderLimits.h) first: one that fails either gives
// no compiler and the reason, so no reader of a container hands a driver what it would choke on. Errors
// raised inside SPIRV-Cross are collected as text instead of being printed.
//
// Sessions read their modules one at a time in the process (the validation before that runs at once):
// SPIRV-Cross builds function-local static tables on first use behind inline guard checks, which we
// cannot vet for every version Debian ships, and a session costs a few milliseconds, so the main and
// level-loading threads lose nothing that matters.
#include <spirv_cross/spirv_cross_c.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Kiv::GpuShader
{

class SpirvCrossSession
{
public:
    // With usedOnly, resources the entry point never reads are left out of the lists and of the output.
    SpirvCrossSession(const std::vector<uint32_t>& spirv, spvc_backend backend, bool usedOnly);
    ~SpirvCrossSession();
    SpirvCrossSession(const SpirvCrossSession&) = delete;
    SpirvCrossSession& operator=(const SpirvCrossSession&) = delete;

    bool Ok() const { return compiler_ != nullptr; }
    spvc_compiler Compiler() const { return compiler_; }
    // The resources of the module, or null when SPIRV-Cross refused.
    spvc_resources Resources();
    // Resources of one kind (empty on failure).
    std::vector<spvc_reflected_resource> List(spvc_resource_type type);
    const std::string& Error() const { return error_; }

private:
    static void OnError(void* self, const char* message);

    std::unique_lock<std::mutex> lock_;
    spvc_context context_ = nullptr;
    spvc_compiler compiler_ = nullptr;
    spvc_resources resources_ = nullptr;
    bool usedOnly_ = true;
    std::string error_;
};

}  // namespace Kiv::GpuShader
