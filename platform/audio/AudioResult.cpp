/*
 * Maps each result code to a fixed English text through a single switch.
 */
#include "platform/audio/AudioResult.h"

namespace Kiv::Platform::Audio
{
// The texts are string literals: they last as long as the program, so a caller may keep the
// pointer and must not free it.
const char* ResultText(Result result)
{
    // With no default label, a compiler can warn when an enumerator is added without a case here.
    switch (result)
    {
        case Result::Ok:
            return "no error";
        case Result::FileNotFound:
            return "file not found";
        case Result::FileUnreadable:
            return "file cannot be read";
        case Result::BankMalformed:
            return "bank is malformed";
        case Result::BankVersion:
            return "bank version is not supported";
        case Result::BankAlreadyLoaded:
            return "bank is already loaded";
        case Result::SoundDecode:
            return "sound file cannot be decoded";
        case Result::InvalidHandle:
            return "invalid handle";
        case Result::InvalidParameter:
            return "invalid parameter";
        case Result::EventNotFound:
            return "event not found";
        case Result::BusNotFound:
            return "bus not found";
        case Result::ParameterNotFound:
            return "parameter not found";
        case Result::NotInitialized:
            return "system not initialised";
        case Result::AlreadyInitialized:
            return "system already initialised";
        case Result::VersionMismatch:
            return "version mismatch";
        case Result::OutputFailed:
            return "output device cannot be opened";
        case Result::OutOfBuffers:
            return "output cannot hold more sample data";
    }
    // Reached only by a value that matches no case, such as an arbitrary integer cast to Result;
    // the function therefore never returns null.
    return "unknown result";
}
}  // namespace Kiv::Platform::Audio
