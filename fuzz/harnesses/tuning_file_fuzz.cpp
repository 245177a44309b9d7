// The gameplay tuning files (the orbit camera's "Configuration/P_OrbitCameraVariables.json" and its kind):
// read, then written back over themselves as the debug panels do. Seeds:
// Configuration/P_OrbitCameraVariables.json
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "game/gameplay/TuningFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("TuningFile.json", data, size);
    std::array<float, 3> fields = {1.0f, 2.0f, 3.0f};
    std::array<TuningFile::Value, 3> values = {
        {{"myMinFov", &fields[0]}, {"myYawSensitivity", &fields[1]}, {"myMaxPitch", &fields[2]}}};
    if (!TuningFile::Load(path, values))
    {
        __builtin_trap();  // the file exists, so only its contents can be wrong
    }
    if (TuningFile::Save(path, values))
    {
        // A file that was written reads back with the values it was written from, for the keys it has.
        std::array<float, 3> again = {0.0f, 0.0f, 0.0f};
        std::array<TuningFile::Value, 3> reread = {
            {{"myMinFov", &again[0]}, {"myYawSensitivity", &again[1]}, {"myMaxPitch", &again[2]}}};
        if (!TuningFile::Load(path, reread))
        {
            __builtin_trap();
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
        {
            if (reread[i].read && again[i] != fields[i])
            {
                __builtin_trap();
            }
        }
    }
    return 0;
}
