/*
 * Particles live in a vector of vertices that also serve as the simulation state: position.w holds
 * a particle's life span in seconds and lifetime its age. CreateVertexBuffer reserves room and
 * releases the start burst, Spawn appends up to the capacity, and Simulate ages, moves and removes
 * particles. UpdateBounds then puts a sphere around the positions that are left. Without settings
 * the capacity is zero and nothing spawns or moves.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RandomFloat.h"

namespace
{
constexpr float ParticleGravity = -9.82f;
constexpr float TwoPi = 6.2831855f;
}  // namespace

std::uint32_t ParticleEmitter::GetCapacity() const
{
    return settings != nullptr ? std::min(settings->maxParticles, MaxParticleCapacity) : 0u;
}

// Stopping also resets: the buffer set-up releases the start burst again, so an enabled emitter
// with a burst holds particles afterwards. The clear has to come first, or old particles would
// take up the burst's room.
void ParticleEmitter::Stop()
{
    Emitter::Stop();
    particles.clear();
    CreateVertexBuffer();
}

void ParticleEmitter::CreateVertexBuffer()
{
    const std::uint32_t capacity = GetCapacity();
    particles.reserve(capacity);
    EnsureVertexBuffer("Emitter_DVX", capacity);
    if (settings != nullptr && settings->startBurstCount != 0)
    {
        Spawn(settings->startBurstCount);
    }
}

void ParticleEmitter::Spawn(std::int64_t count)
{
    if (count <= 0 || settings == nullptr || !enabled)
    {
        return;
    }
    // Signed arithmetic matters when the limit drops below the live count: capacity 100 with 120
    // particles gives -20 and stops here, where an unsigned difference would wrap to a huge
    // number.
    const std::int64_t room =
        static_cast<std::int64_t>(GetCapacity()) - static_cast<std::int64_t>(particles.size());
    if (room <= 0)
    {
        return;
    }
    count = std::min(count, room);
    const EmitterSettings& s = *settings;
    const bool world = s.inWorldSpace;
    const CommonUtilities::Matrix4x4<float> w =
        world ? GetWorldMatrix() : CommonUtilities::Matrix4x4<float>();
    const CommonUtilities::Vector3<float> origin = GetSpawnOrigin();
    for (std::int64_t i = 0; i < count; ++i)
    {
        const float life = RandomFloat(s.lifetimeRange.x, s.lifetimeRange.y);
        CommonUtilities::Vector3<float> offset;
        if (s.shape == 1)
        {
            offset.x = RandomFloat(-s.emitterExtents.x, s.emitterExtents.x);
            offset.y = RandomFloat(-s.emitterExtents.y, s.emitterExtents.y);
            offset.z = RandomFloat(-s.emitterExtents.z, s.emitterExtents.z);
        }
        else if (s.shape == 2)
        {
            const float phi = TwoPi * RandomFloat(0.0f, 1.0f);
            // Drawing the cosine evenly from -1 to 1, instead of the angle, keeps directions from
            // bunching at the poles. The radius is drawn linearly, so particles gather towards the
            // centre.
            const float theta = std::acos(2.0f * RandomFloat(0.0f, 1.0f) - 1.0f);
            const float r = s.sphereRadius * RandomFloat(0.0f, 1.0f);
            offset = {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                      r * std::cos(theta)};
        }
        // The origin is added after the transform, so the emitter's matrix does not turn or scale
        // it.
        const CommonUtilities::Vector3<float> position = (world ? w.TransformPoint(offset) : offset) + origin;
        const float size = RandomFloat(s.startSizeRange.x, s.startSizeRange.y);
        const float angle = RandomFloat(s.startAngleRange.x, s.startAngleRange.y);
        const float speed = RandomFloat(s.startSpeedRange.x, s.startSpeedRange.y);
        // The start angle is also the direction of flight in the emitter's XY plane.
        CommonUtilities::Vector3<float> velocity{speed * std::cos(angle), speed * std::sin(angle), 0.0f};
        if (world)
        {
            velocity = w.TransformDirection(velocity);
            if (inheritedVelocity.enabled)
            {
                // Added after the direction is transformed, so the inherited velocity is taken as
                // already being in world space. Emitters in local space ignore it.
                velocity += {inheritedVelocity.x, inheritedVelocity.y, inheritedVelocity.z};
            }
        }
        ParticleVertex& p = particles.emplace_back();
        p.position = {position.x, position.y, position.z, life};
        p.color = s.startColor;
        p.velocity = velocity;
        p.lifetime = 0.0f;
        p.angle = angle;
        p.size = {size, size};
        p.channelMask = {1.0f, 1.0f, 1.0f, 1.0f};
        p.custom = {};
    }
}

void ParticleEmitter::Simulate(float deltaSeconds)
{
    if (settings == nullptr || !enabled)
    {
        return;
    }
    const EmitterSettings& s = *settings;
    const float gravity = s.gravityScale * ParticleGravity * deltaSeconds;
    const bool damped = s.drag > 0.0f;
    // The clamp stops a particle under strong drag instead of reversing it: drag 20 over 0.1
    // seconds would give a factor of -1.
    const float damping = std::max(0.0f, 1.0f - s.drag * deltaSeconds);
    std::size_t count = particles.size();
    // The pointer stays valid through the loop, since pop_back does not reallocate and nothing is
    // added here.
    ParticleVertex* data = particles.data();
    for (std::size_t i = 0; i < count;)
    {
        ParticleVertex& p = data[i];
        p.lifetime += deltaSeconds;
        // Removal precedes the division below, so with a non-negative time step a life span of 0
        // never becomes a divisor and t stays under 1. An age of 0.5 in a life of 2 gives t =
        // 0.25.
        if (p.lifetime >= p.position.w)
        {
            // The last particle takes the slot and is simulated in its place.
            --count;
            p = data[count];
            particles.pop_back();
            continue;
        }
        const float t = p.lifetime / p.position.w;
        // The curves overwrite the start colour, size and angle set by Spawn on the first step a
        // particle survives. The start angle lives on only in the velocity.
        p.color = s.colorOverLife.Evaluate(t);
        p.size = s.sizeOverLife.Evaluate(t);
        p.angle = s.angleOverLife.Evaluate(t);
        if (damped)
        {
            p.velocity *= damping;
        }
        // Gravity is added after damping, so drag does not weaken this step's pull, and the
        // position then moves by the updated velocity.
        p.velocity.y += gravity;
        p.position.x += p.velocity.x * deltaSeconds;
        p.position.y += p.velocity.y * deltaSeconds;
        p.position.z += p.velocity.z * deltaSeconds;
        ++i;
    }
}

// The sphere is centred on the first particle, which costs one pass but can be larger than needed:
// particles at x = 0 and x = 4 give radius 4, not 2. It covers particle centres, not their sizes.
// The centre can jump when a removal puts another particle first.
void ParticleEmitter::UpdateBounds()
{
    if (particles.empty())
    {
        boundsCenter = {};
        boundsRadius = 0.0f;
        return;
    }
    const CommonUtilities::Vector4<float>& first = particles.front().position;
    boundsCenter = {first.x, first.y, first.z};
    float farthest = 0.0f;
    for (const ParticleVertex& p : particles)
    {
        const float dx = p.position.x - first.x;
        const float dy = p.position.y - first.y;
        const float dz = p.position.z - first.z;
        // Squared distances are enough for comparing, which leaves a single square root at the
        // end.
        farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    }
    boundsRadius = std::sqrt(farthest);
}
