#pragma once
#include <cstdint>

namespace Kiv::Platform::Audio
{
// Version of this layer's interface; the caller passes the one it was built against to StudioSystem::Create.
inline constexpr std::uint32_t kLayerVersion = 0x00010000;

// A vector in the caller's world: left-handed, x right, y up, z forward, in world units.
struct Vector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Placement of a sound or of the listener.
struct Attributes3D
{
    Vector position;
    Vector velocity;  // world units per second
    Vector forward{0.0f, 0.0f, 1.0f};
    Vector up{0.0f, 1.0f, 0.0f};
};

// A generation-checked reference to an object owned by the system. Generation 0 is never given out, so a
// default-constructed handle is invalid; a handle whose object was freed stops resolving.
template <typename Tag>
struct Handle
{
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    bool IsValid() const { return generation != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

using BankHandle = Handle<struct BankTag>;
using BusHandle = Handle<struct BusTag>;
using EventDescriptionHandle = Handle<struct EventDescriptionTag>;
using EventInstanceHandle = Handle<struct EventInstanceTag>;

enum class StopMode : int
{
    AllowFadeOut = 0,  // fade over the event's fade-out time, then stop
    Immediate = 1,
};

enum class PlaybackState : int
{
    Stopped = 0,
    Playing,
    Stopping,  // fading out after a stop that allows it
};
}  // namespace Kiv::Platform::Audio
