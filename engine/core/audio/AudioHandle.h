#pragma once
#include <cstdint>

namespace Kiv
{
// Names one kept sound instance: the sound id it was created for and its number among the instances of
// that sound's event. Components start their handle fields with the invalid handle.
struct AudioHandle
{
    std::uint32_t soundId = 0;
    std::uint32_t instanceNumber = 0xFFFFFFFF;

    bool IsValid() const { return soundId != 0 && instanceNumber != 0xFFFFFFFF; }
    static constexpr AudioHandle Invalid() { return AudioHandle{}; }
    friend bool operator==(const AudioHandle&, const AudioHandle&) = default;
};
}  // namespace Kiv
