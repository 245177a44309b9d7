#pragma once
#include <string>
#include <vector>

#include "platform/audio/AudioResult.h"

namespace Kiv::Platform::Audio
{
// What a bank load tells besides its result: why the bank itself was refused, and the sound files it names
// that could not be used. A bank loads without the events that need such a file; the others play. An event
// that chooses one of its sounds by a parameter needs only one of them: it stays, silent where it chooses a
// sound that could not be used.
struct BankLoadReport
{
    struct LeftOutSound
    {
        std::string file;  // as the bank names it, relative to the bank's folder
        Result result = Result::Ok;
        std::string reason;                 // the decoder's words
        std::vector<std::string> events;    // the events left out for want of it, in bank order
        std::vector<std::string> silenced;  // events that stay, silent where they choose it, in bank order
    };

    std::string error;  // why the bank was refused; empty when it loaded
    std::vector<LeftOutSound> leftOut;
};
}  // namespace Kiv::Platform::Audio
