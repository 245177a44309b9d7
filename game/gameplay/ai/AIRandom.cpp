#include "game/gameplay/ai/AIRandom.h"

#include <mutex>
#include <optional>

namespace AIRandom
{
namespace
{
struct Source
{
    std::mutex mutex;
    std::optional<std::mt19937> fixed;  // the seed sequence while a test fixed it
};

Source& GetSource()
{
    static Source source;
    return source;
}

// Its first seed comes from the random device itself, never from a fixed sequence: UseFixedSeed makes the
// generator and then seeds it, and a draw from the sequence on the way would start the stream one seed
// later the first time than every time after.
std::mt19937& Shared()
{
    static std::mt19937 generator(std::random_device{}());
    return generator;
}
}  // namespace

std::uint32_t NextSeed()
{
    Source& source = GetSource();
    const std::lock_guard lock(source.mutex);
    if (source.fixed)
    {
        return static_cast<std::uint32_t>((*source.fixed)());
    }
    std::random_device device;
    return device();
}

std::mt19937& SharedGenerator()
{
    return Shared();
}

void UseFixedSeed(std::uint32_t seed)
{
    {
        Source& source = GetSource();
        const std::lock_guard lock(source.mutex);
        source.fixed.emplace(seed);
    }
    Shared().seed(NextSeed());
}

void UseRandomDevice()
{
    {
        Source& source = GetSource();
        const std::lock_guard lock(source.mutex);
        source.fixed.reset();
    }
    Shared().seed(NextSeed());
}
}  // namespace AIRandom
