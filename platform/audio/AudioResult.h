#pragma once
#include <cstdint>

namespace Kiv::Platform::Audio
{
// Outcome of every call into the sound layer. Ok is 0 so callers can keep the value as a plain integer.
enum class Result : std::int32_t
{
    Ok = 0,
    FileNotFound,        // a bank or sound file does not exist
    FileUnreadable,      // the file exists but cannot be read
    BankMalformed,       // not JSON, wrong "format" key, or a member of the wrong kind
    BankVersion,         // a "format" we know with a version we do not
    BankAlreadyLoaded,   // the same file is loaded already
    SoundDecode,         // a sound file that libsndfile cannot decode
    InvalidHandle,       // a handle that names nothing (never given out, released, or unloaded)
    InvalidParameter,    // an argument out of range
    EventNotFound,       // no loaded event has this path
    BusNotFound,         // no loaded bus has this path
    ParameterNotFound,   // no parameter of that name where it was looked for
    NotInitialized,      // the system has not been initialised (or failed to)
    AlreadyInitialized,  // a second initialisation
    VersionMismatch,     // the caller was built against another version of this layer
    OutputFailed,        // the output device or its context could not be opened
    OutOfBuffers,        // the output refused to hold more sample data
};

// Short English text for a result, for messages written by callers.
const char* ResultText(Result result);

inline bool Succeeded(Result result)
{
    return result == Result::Ok;
}
}  // namespace Kiv::Platform::Audio
