/*
 * Keeps the build log and the failure flag under one mutex; storing a log, even an empty one,
 * marks failure.
 */
#include "platform/gpu/Shader.h"

namespace Kiv::Gpu
{

std::string Shader::InfoLog() const
{
    std::lock_guard lock(logMutex_);
    return infoLog_;
}

void Shader::SetInfoLog(std::string log)
{
    std::lock_guard lock(logMutex_);
    infoLog_ = std::move(log);
    failed_ = true;
}

bool Shader::Failed() const
{
    std::lock_guard lock(logMutex_);
    return failed_;
}

}  // namespace Kiv::Gpu
