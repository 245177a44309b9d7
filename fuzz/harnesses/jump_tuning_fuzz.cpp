// The jump tuning file, "Configuration/P_JumpVariables.json": read, then written back over itself as the
// tuning editor does.
// Seeds: Configuration/P_JumpVariables.json
#include <cstddef>
#include <cstdint>

#include "engine/world/physics/JumpTuning.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("P_JumpVariables.json", data, size);
    Kiv::JumpTuning tuning;
    if (!tuning.Load(path))
    {
        __builtin_trap();  // the file exists, so only its contents can be wrong
    }
    tuning.Derive();
    if (tuning.Save(path))
    {
        // A file that was written reads back with the values it was written from.
        Kiv::JumpTuning again;
        again.Load(path);
        for (float Kiv::JumpTuning::*member :
             {&Kiv::JumpTuning::jumpHeight, &Kiv::JumpTuning::jumpTimeToPeak,
              &Kiv::JumpTuning::jumpTimeToDescent, &Kiv::JumpTuning::apexHangThreshold,
              &Kiv::JumpTuning::apexGravityMultiplier})
        {
            if (again.*member != tuning.*member)
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}
