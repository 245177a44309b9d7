/*
 * Delivers the results of a physics step to the actors and remembers which actor pairs have
 * already been in contact. Trigger delivery shares triggersAbandoned with AbandonTriggers, which a
 * handler can cause to run in the middle of the loop.
 */
#include "engine/world/physics/SimulationEventCallback.h"

#include <cstring>
#include <functional>

#include "engine/world/physics/ActorLink.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/PhysicsScene.h"

namespace Kiv
{
std::size_t SimulationEventCallback::PairHash::Fnv(const Actor* pointer) noexcept
{
    // Hashes the address itself, byte by byte in FNV-1a order, and never reads the actor.
    unsigned char bytes[sizeof(pointer)];
    std::memcpy(bytes, &pointer, sizeof(pointer));
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes)
    {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

SimulationEventCallback::SimulationEventCallback()
{
    contactPairs.max_load_factor(1.0f);
}

SimulationEventCallback::~SimulationEventCallback() = default;

bool SimulationEventCallback::AddContactPair(Actor* a, Actor* b)
{
    // Ordering the two makes (a, b) and (b, a) one entry, so the second insert returns false.
    // std::less orders unrelated pointers, which a plain < does not guarantee.
    if (std::less<Actor*>()(b, a))
    {
        std::swap(a, b);
    }
    return contactPairs.insert({a, b}).second;
}

void SimulationEventCallback::onTrigger(const TriggerEvent* events, std::size_t count)
{
    triggersAbandoned = false;
    // The flag is tested before the next event is read, since its objects may be gone by then.
    for (std::size_t i = 0; i < count && !triggersAbandoned; ++i)
    {
        Actor* trigger = events[i].trigger->GetOwner();
        Actor* other = events[i].other->GetOwner();
        if (trigger == nullptr || other == nullptr)
        {
            continue;
        }
        if (events[i].enter)
        {
            ActorLink::TriggerEnter(trigger, other);
            // The first handler may have ended the delivery, so the second call needs its own
            // check.
            if (!triggersAbandoned)
            {
                ActorLink::TriggerEnter(other, trigger);
            }
        }
        else
        {
            ActorLink::TriggerExit(trigger, other);
            if (!triggersAbandoned)
            {
                ActorLink::TriggerExit(other, trigger);
            }
        }
    }
    triggersAbandoned = false;
}

void SimulationEventCallback::onAdvance(const PoseUpdate* poses, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        ActorLink::WritePose(poses[i].owner, poses[i].pose);
    }
}
}  // namespace Kiv
