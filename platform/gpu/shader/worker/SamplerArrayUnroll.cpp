#include "platform/gpu/shader/worker/SamplerArrayUnroll.h"

#include <spirv-tools/libspirv.hpp>
#include <spirv-tools/optimizer.hpp>

#include <string>

#include "platform/gpu/shader/SamplerArraySplit.h"
#include "platform/gpu/shader/worker/LoopUnrollMarks.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr spv_target_env Target = SPV_ENV_VULKAN_1_0;

void Quiet(spv_message_level_t, const char*, const spv_position_t&, const char*) {}

// Everything called inlined into the entry point, a sampler array handed to a function read from the array
// itself, and the locals (loop counters among them) in SSA form with constants folded, so that a loop's
// runs can be counted.
void AddInlining(spvtools::Optimizer* optimizer)
{
    optimizer->RegisterPass(spvtools::CreateWrapOpKillPass())
        .RegisterPass(spvtools::CreateDeadBranchElimPass())
        .RegisterPass(spvtools::CreateMergeReturnPass())
        .RegisterPass(spvtools::CreateInlineExhaustivePass())
        .RegisterPass(spvtools::CreateEliminateDeadFunctionsPass())
        .RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
        .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
        .RegisterPass(spvtools::CreateCopyPropagateArraysPass())
        .RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
        .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
        .RegisterPass(spvtools::CreateSSARewritePass())
        .RegisterPass(spvtools::CreateCCPPass())
        .RegisterPass(spvtools::CreateSimplificationPass());
}

// The marked loops unrolled, their counters folded into constant indices, and what no longer counts (the
// copies of whole arrays, the loops' counters) removed. The stage's inputs and outputs stay as declared.
void AddUnrolling(spvtools::Optimizer* optimizer)
{
    optimizer->RegisterPass(spvtools::CreateLoopUnrollPass(true))
        .RegisterPass(spvtools::CreateDeadBranchElimPass())
        .RegisterPass(spvtools::CreateCCPPass())
        .RegisterPass(spvtools::CreateSimplificationPass())
        .RegisterPass(spvtools::CreateCopyPropagateArraysPass())
        .RegisterPass(spvtools::CreateAggressiveDCEPass(true))
        .RegisterPass(spvtools::CreateCFGCleanupPass());
}

bool Optimise(void (*add)(spvtools::Optimizer*), const std::vector<uint32_t>& in, std::vector<uint32_t>* out)
{
    spvtools::Optimizer optimizer(Target);
    optimizer.SetMessageConsumer(&Quiet);
    add(&optimizer);
    // The front end's module is not yet legal for Vulkan where it copies a sampler array into a local: the
    // validator runs on the result instead.
    spvtools::OptimizerOptions options;
    options.set_run_validator(false);
    return optimizer.Run(in.data(), in.size(), out, options);
}

bool Valid(const std::vector<uint32_t>& words)
{
    spvtools::SpirvTools tools(Target);
    tools.SetMessageConsumer(&Quiet);
    spvtools::ValidatorOptions options;
    options.SetRelaxBlockLayout(true);
    return tools.Validate(words.data(), words.size(), options);
}

}  // namespace

std::optional<std::vector<uint32_t>> SamplerArrayUnroll::Apply(const std::vector<uint32_t>& spirv)
{
    std::string error;
    if (SamplerArraySplit::Check(spirv, &error))
    {
        return std::nullopt;
    }
    std::vector<uint32_t> inlined;
    if (!Optimise(&AddInlining, spirv, &inlined) || !LoopUnrollMarks::Apply(&inlined))
    {
        return std::nullopt;
    }
    std::vector<uint32_t> unrolled;
    if (!Optimise(&AddUnrolling, inlined, &unrolled) || !SamplerArraySplit::Check(unrolled, &error) ||
        !Valid(unrolled))
    {
        return std::nullopt;
    }
    return unrolled;
}

}  // namespace Kiv::GpuShader
