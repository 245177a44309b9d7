/*
 * Validates a SPIR-V module, checks it against the device limits, then parses it into a
 * SPIRV-Cross compiler whose resources can be listed. The constructor stops at the first failure
 * with the reason in error_ and compiler_ left null, which the other methods take as "no
 * resources". From parsing until destruction the session holds a process-wide mutex, so a thread
 * that opens a second session while its first still lives would block itself.
 */
#include "platform/gpu/shader/SpirvCrossSession.h"

#include <optional>

#include "platform/gpu/shader/ShaderLimits.h"
#include "platform/gpu/shader/SpirvValidator.h"

namespace Kiv::GpuShader
{
namespace
{

std::mutex& SessionMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

SpirvCrossSession::SpirvCrossSession(const std::vector<uint32_t>& spirv, spvc_backend backend, bool usedOnly)
    : usedOnly_(usedOnly)
{
    // The validator keeps nothing shared but its table of valid modules (locked), so it runs outside the
    // session lock and threads that load shaders validate at once.
    if (!SpirvValidator::Validate(spirv, &error_))
    {
        return;
    }
    if (const std::optional<std::string> refusal = ShaderLimits::Check(spirv))
    {
        error_ = *refusal;
        return;
    }
    lock_ = std::unique_lock<std::mutex>(SessionMutex());
    if (spvc_context_create(&context_) != SPVC_SUCCESS)
    {
        context_ = nullptr;
        error_ = "SPIRV-Cross could not start";
        return;
    }
    // Registered before parsing, so its messages reach error_. The callback keeps this pointer, so
    // the session must stay where it is.
    spvc_context_set_error_callback(context_, &SpirvCrossSession::OnError, this);
    spvc_parsed_ir ir = nullptr;
    if (spirv.empty() || spvc_context_parse_spirv(context_, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS)
    {
        if (error_.empty())
        {
            error_ = "the SPIR-V code could not be read";
        }
        return;
    }
    spvc_compiler compiler = nullptr;
    // The compiler takes over the parsed module; the context owns the compiler.
    if (spvc_context_create_compiler(context_, backend, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
        SPVC_SUCCESS)
    {
        return;
    }
    compiler_ = compiler;
}

// The lock is a member and is released after this body, so the context is destroyed still under
// the mutex.
SpirvCrossSession::~SpirvCrossSession()
{
    if (context_ != nullptr)
    {
        spvc_context_destroy(context_);
    }
}

spvc_resources SpirvCrossSession::Resources()
{
    // The list is made once and kept; a failure leaves null, so the next call tries again.
    if (resources_ != nullptr || compiler_ == nullptr)
    {
        return resources_;
    }
    // Stays an error if either step for the active variables fails.
    spvc_result result = SPVC_ERROR_INVALID_ARGUMENT;
    if (usedOnly_)
    {
        spvc_set active = nullptr;
        if (spvc_compiler_get_active_interface_variables(compiler_, &active) == SPVC_SUCCESS &&
            spvc_compiler_set_enabled_interface_variables(compiler_, active) == SPVC_SUCCESS)
        {
            result =
                spvc_compiler_create_shader_resources_for_active_variables(compiler_, &resources_, active);
        }
    }
    else
    {
        result = spvc_compiler_create_shader_resources(compiler_, &resources_);
    }
    if (result != SPVC_SUCCESS)
    {
        resources_ = nullptr;
    }
    return resources_;
}

std::vector<spvc_reflected_resource> SpirvCrossSession::List(spvc_resource_type type)
{
    spvc_resources resources = Resources();
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    if (resources == nullptr ||
        spvc_resources_get_resource_list_for_type(resources, type, &list, &count) != SPVC_SUCCESS)
    {
        return {};
    }
    // Copies the entries, but their name pointers still lead into the context and last no longer
    // than the session.
    return std::vector<spvc_reflected_resource>(list, list + count);
}

void SpirvCrossSession::OnError(void* self, const char* message)
{
    auto* session = static_cast<SpirvCrossSession*>(self);
    if (!session->error_.empty())
    {
        session->error_ += "; ";
    }
    session->error_ += message;
}

}  // namespace Kiv::GpuShader
