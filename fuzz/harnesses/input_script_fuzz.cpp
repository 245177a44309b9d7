// The test-only input script (KIV_INPUT_SCRIPT), parsed as start-up parses it: a line of another form must
// end in std::runtime_error, never in a crash, and whatever parses holds the events it was given in frame
// order. Seeds: tests/game/playthrough/sample_game.txt and short scripts of every line form.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/input/InputScript.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const auto script = Kiv::InputScript::Parse(std::string(reinterpret_cast<const char*>(data), size));
        if (script == nullptr)
        {
            __builtin_trap();  // a parse that succeeds always gives a script
        }
    }
    catch (const std::runtime_error&)
    {
        // A malformed line is reported, which is what start-up turns into its exception report.
    }
    return 0;
}
