/*
 * Keeps the latest error text separately for each thread and turns result codes into names.
 * SetError stores the message and hands the code back, so a failing call can record and return in
 * one statement.
 */
#include "platform/gpu/ErrorState.h"

namespace Kiv::Gpu
{

namespace
{
thread_local std::string lastError;
}

Result SetError(Result result, std::string message)
{
    lastError = std::move(message);
    return result;
}

const char* LastErrorMessage()
{
    // The pointer holds only until the next SetError on this thread.
    return lastError.c_str();
}

const char* ToString(Result result)
{
    switch (result)
    {
        case Result::Ok:
            return "Ok";
        case Result::InvalidArgument:
            return "InvalidArgument";
        case Result::UnsupportedFormat:
            return "UnsupportedFormat";
        case Result::OutOfMemory:
            return "OutOfMemory";
        case Result::WrongThread:
            return "WrongThread";
        case Result::InvalidCall:
            return "InvalidCall";
        case Result::CompileFailed:
            return "CompileFailed";
        case Result::DeviceLost:
            return "DeviceLost";
        case Result::NotFound:
            return "NotFound";
    }
    return "Unknown";
}

}  // namespace Kiv::Gpu
