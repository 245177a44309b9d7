/*
 * Keeps a trail of world positions in a ring and rebuilds the drawable vertices from it.
 * CreateVertexBuffer sizes the ring and must come first, since Simulate does nothing with fewer
 * than two slots. Each Simulate lays points by time, by distance or one per call, all through
 * AddPoint, then BuildVertices derives width, colour, direction and distance along the ribbon for
 * every valid point. The head, the count and the accumulators carry over between calls until
 * ResetRing clears them.
 */
#include "engine/render/RibbonEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/FastMath.h"

namespace
{
using Vector3 = CommonUtilities::Vector3<float>;

// Moves up to this length count as standing still.
constexpr float MovingThreshold = 0.0001f;
constexpr float StepTolerance = 0.000001f;
// Below this length a difference of two points is too short to give a usable direction.
constexpr float DirectionThreshold = 0.001f;

// Lengths along the ribbon use the processor's reciprocal-square-root estimate times the squared length;
// a zero vector has length 0 (the estimate of 0 is infinite).
float FastLength(const Vector3& v)
{
    const float squared = v.LengthSqr();
    return squared > 0.0f ? CommonUtilities::ReciprocalSqrtEstimate(squared) * squared : 0.0f;
}

Vector3 PositionOf(const ParticleVertex& point)
{
    return {point.position.x, point.position.y, point.position.z};
}

// AddPoint never writes angle or size, so the values set here stay with a ring slot for good.
ParticleVertex InitialPoint()
{
    ParticleVertex point;
    point.angle = 1.0f;
    point.size = {1.0f, 1.0f};
    return point;
}
}  // namespace

// Null when the settings are of another type, which the callers check for.
const RibbonEmitterSettings* RibbonEmitter::GetRibbonSettings() const
{
    return dynamic_cast<const RibbonEmitterSettings*>(settings.get());
}

// Steps back from head to the oldest point and wraps around. With capacity 8, head 2 and count 5,
// index 0 gives 2 + 1 + 0 - 5 = -2, which becomes slot 6, and index 4 gives slot 2. The arithmetic
// is signed because the difference can be negative. The ring must not be empty.
std::size_t RibbonEmitter::RingIndex(std::int32_t indexFromOldest) const
{
    const auto ring = static_cast<std::int64_t>(capacity);
    const std::int64_t index = (static_cast<std::int64_t>(head) + 1 + indexFromOldest - count) % ring;
    return static_cast<std::size_t>(index < 0 ? index + ring : index);
}

const ParticleVertex& RibbonEmitter::GetPoint(std::int32_t indexFromOldest) const
{
    return points[RingIndex(indexFromOldest)];
}

void RibbonEmitter::ResetRing()
{
    // From -1 the next AddPoint lands in slot 0.
    head = -1;
    count = 0;
    distanceAccumulator = 0.0f;
    stationaryTime = 0.0f;
    started = false;
}

void RibbonEmitter::Play()
{
    Emitter::Play();
    if (capacity >= 2)
    {
        ResetRing();
    }
}

void RibbonEmitter::CreateVertexBuffer()
{
    const RibbonEmitterSettings* s = GetRibbonSettings();
    if (s == nullptr)
    {
        return;
    }
    const float life = std::max(0.01f, s->lifetimeRange.y);
    const float rate = std::max(0.0f, s->spawnRate);
    // Points needed to cover a point's lifetime at the rate, cut to the limits before it becomes an integer.
    const float needed = std::ceil(life * rate);
    // The limit is tested on the float, as converting a value too large for the integer is
    // undefined. A lifetime of 2 at a rate of 30 wants 60 points; a rate of 0 wants none and is
    // raised to 2 below.
    const std::uint64_t wanted =
        needed >= static_cast<float>(MaxCapacity) ? MaxCapacity : static_cast<std::uint64_t>(needed);
    const std::uint64_t limit = std::max<std::uint64_t>(2, s->maxParticles);
    capacity = std::min(std::clamp<std::uint64_t>(wanted, 2, limit), MaxCapacity);
    points.assign(capacity, InitialPoint());
    // A ribbon of n points has n - 1 segments of four vertices each, so 60 points need 236.
    EnsureVertexBuffer("RibbonEmitter_DVX", 4 * capacity - 4);
    vertices.clear();
    vertices.reserve(4 * capacity - 4);
    ResetRing();
    lastPosition = {};
}

void RibbonEmitter::AddPoint(const Vector3& position, float lifeValue, float width)
{
    if (capacity == 0)
    {
        return;
    }
    head = static_cast<std::int32_t>((static_cast<std::uint64_t>(head + 1)) % capacity);
    count =
        static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count) + 1, capacity));
    ParticleVertex& point = points[static_cast<std::size_t>(head)];
    // The fourth component carries the life value, so code that needs the place alone goes through
    // PositionOf.
    point.position = {position.x, position.y, position.z, lifeValue};
    point.channelMask = {1.0f, 1.0f, 1.0f, 1.0f};
    point.custom.x = width;
    point.custom.y = 0.0f;
}

// Puts every point at one place, so a new ribbon starts with a full ring of zero length and
// stretches as later points replace these.
void RibbonEmitter::FillRing(const Vector3& position, float life, float width)
{
    for (std::uint64_t i = 0; i < capacity; ++i)
    {
        AddPoint(position, life, width);
    }
}

void RibbonEmitter::LayByTime(const Vector3& position, float deltaSeconds, float rate, float life,
                              float width)
{
    const float interval = 1.0f / rate;
    distanceAccumulator += deltaSeconds;  // time, in this mode
    if (!started)
    {
        lastPosition = position;
        started = true;
        // The ring may already hold points, laid through AddPoint or while the rate was 0; those
        // are kept.
        if (count == 0)
        {
            FillRing(position, life, width);
            distanceAccumulator = 0.0f;
        }
    }
    // Points beyond one ring's worth would only overwrite each other: the earliest are skipped.
    if (distanceAccumulator / interval > static_cast<float>(capacity))
    {
        // Keeps the fraction of an interval plus one ring's worth. With an interval of 0.1,
        // capacity 8 and 1.25 accumulated, this leaves 0.05 + 0.8 = 0.85.
        distanceAccumulator =
            std::fmod(distanceAccumulator, interval) + interval * static_cast<float>(capacity);
    }
    for (std::uint64_t laid = 0; distanceAccumulator >= interval; ++laid)
    {
        // Rounding could leave one interval too many after a full ring, so the loop is bounded by
        // count as well.
        if (laid == capacity)
        {
            distanceAccumulator = std::fmod(distanceAccumulator, interval);
            break;
        }
        distanceAccumulator -= interval;
        const float f = std::clamp(1.0f - distanceAccumulator / interval, 0.0f, 1.0f);
        AddPoint(lastPosition + (position - lastPosition) * f, life, width);
    }
    lastPosition = position;
}

void RibbonEmitter::LayByDistance(const Vector3& position, float deltaSeconds, float rate, float step,
                                  float life, float width)
{
    if (!started)
    {
        lastPosition = position;
        started = true;
        if (count == 0)
        {
            FillRing(position, life, width);
            distanceAccumulator = 0.0f;
        }
    }
    Vector3 d = position - lastPosition;
    float dist = FastLength(d);
    if (dist > MovingThreshold)
    {
        stationaryTime = 0.0f;
        float need = step - distanceAccumulator;
        Vector3 dir = d / dist;
        if (need <= dist + StepTolerance)
        {
            // Points beyond one ring's worth would only overwrite each other: the earliest are skipped.
            const float further = (dist - need) / step;
            if (further > static_cast<float>(capacity))
            {
                // Moves the first point forward by whole steps, so the spacing stays aligned with
                // the points left out.
                need += step * (std::floor(further) - static_cast<float>(capacity));
            }
            Vector3 start = lastPosition;
            for (std::uint64_t laid = 0;; ++laid)
            {
                const Vector3 p = start + dir * need;
                AddPoint(p, life, width);
                distanceAccumulator = 0.0f;
                if (dist - need <= MovingThreshold || laid == capacity)
                {
                    break;
                }
                // Distance and direction are measured again from the point just laid, so rounding
                // errors do not build up over many steps.
                d = position - p;
                dist = FastLength(d);
                if (dist <= MovingThreshold)
                {
                    break;
                }
                need = step;
                dir = d / dist;
                start = p;
                if (!(need <= dist + StepTolerance))
                {
                    // The rest is shorter than a step and counts toward the next point.
                    distanceAccumulator = dist;
                    break;
                }
            }
        }
        else
        {
            distanceAccumulator += dist;
        }
        lastPosition = position;
        return;
    }
    // Standing still: points keep coming at the rate.
    stationaryTime += deltaSeconds;
    // The tiny move is absorbed here without being added to distanceAccumulator.
    lastPosition = position;
    const float interval = 1.0f / rate;
    if (stationaryTime / interval > static_cast<float>(capacity))
    {
        stationaryTime = std::fmod(stationaryTime, interval) + interval * static_cast<float>(capacity);
    }
    for (std::uint64_t laid = 0; stationaryTime >= interval; ++laid)
    {
        if (laid == capacity)
        {
            stationaryTime = std::fmod(stationaryTime, interval);
            break;
        }
        stationaryTime -= interval;
        // Points laid at rest push out the oldest ones, so the trail draws in toward the owner.
        AddPoint(position, life, width);
    }
}

void RibbonEmitter::Simulate(float deltaSeconds)
{
    const RibbonEmitterSettings* s = GetRibbonSettings();
    if (s == nullptr || !enabled || capacity <= 1)
    {
        return;
    }
    const float rate = std::max(0.0f, s->spawnRate);
    const float life = std::max(0.01f, s->lifetimeRange.y);
    const float width = s->width;
    const float step = s->distanceStep;
    const Vector3 position = GetWorldMatrix().GetPosition();
    // Tested first because both laying methods divide by the rate; distanceStep has no effect
    // without one.
    if (rate <= 0.0f)
    {
        if (count == 0)
        {
            FillRing(position, life, width);
        }
        else
        {
            AddPoint(position, life, width);
        }
    }
    else if (step <= 0.0f)
    {
        LayByTime(position, deltaSeconds, rate, life, width);
    }
    else
    {
        LayByDistance(position, deltaSeconds, rate, step, life, width);
    }
    // BuildVertices divides by count - 1 and needs at least one segment.
    if (count >= 2)
    {
        BuildVertices(*s);
    }
}

void RibbonEmitter::BuildVertices(const RibbonEmitterSettings& s)
{
    const std::int32_t n = count;
    const float last = static_cast<float>(n - 1);
    for (std::int32_t i = 0; i < n; ++i)
    {
        ParticleVertex& point = points[RingIndex(i)];
        float t = static_cast<float>(n - 1 - i) / last;  // 1 at the oldest point, 0 at the newest
        // The taper uses t before any reversal, so fadeDirection changes the colour only. With a
        // taper of 0.5 and a width of 2, the oldest point is 1 wide and the newest 2.
        point.custom.x = std::max(0.0f, 1.0f - t * s.taperByLifetime) * s.width;
        if (s.fadeDirection == 1)
        {
            t = 1.0f - t;
        }
        point.color = s.colorOverLife.Evaluate(t);
    }
    ParticleVertex& oldest = points[RingIndex(0)];
    const Vector3 newest = PositionOf(points[RingIndex(n - 1)]);
    oldest.custom.y = 0.0f;
    const Vector3 span = newest - PositionOf(oldest);
    const float spanLength = FastLength(span);
    // When the ends nearly meet, the oldest point keeps the direction it already had.
    if (spanLength > DirectionThreshold)
    {
        oldest.velocity = span / spanLength;
    }
    float sum = 0.0f;
    for (std::int32_t i = 1; i < n; ++i)
    {
        ParticleVertex& point = points[RingIndex(i)];
        const ParticleVertex& previous = points[RingIndex(i - 1)];
        const Vector3 segment = PositionOf(point) - PositionOf(previous);
        const float length = FastLength(segment);
        sum += length;
        point.custom.y = sum;
        if (length > DirectionThreshold)
        {
            point.velocity = segment / length;
            continue;
        }
        // A segment too short for a direction borrows the one toward the newest point, or else the
        // previous point's, which is already up to date because the loop runs from the oldest.
        const Vector3 ahead = newest - PositionOf(point);
        const float aheadLength = FastLength(ahead);
        point.velocity = aheadLength > DirectionThreshold ? ahead / aheadLength : previous.velocity;
    }
    // The floor avoids dividing by zero when all points coincide. Otherwise the distances become
    // shares of the whole: segments of 1 and 3 give 0.25 and 1.
    sum = std::max(sum, 0.01f);
    for (std::int32_t i = 1; i < n; ++i)
    {
        points[RingIndex(i)].custom.y /= sum;
    }
    vertices.clear();
    vertices.reserve(4 * static_cast<std::size_t>(n - 1));
    for (std::int32_t segment = 0; segment + 1 < n; ++segment)
    {
        // The ends have no neighbour beyond them, so the end point is repeated. Three points give
        // 0, 0, 1, 2 and then 0, 1, 2, 2.
        vertices.push_back(points[RingIndex(std::max(segment - 1, 0))]);
        vertices.push_back(points[RingIndex(segment)]);
        vertices.push_back(points[RingIndex(segment + 1)]);
        vertices.push_back(points[RingIndex(std::min(segment + 2, n - 1))]);
    }
}

void RibbonEmitter::UpdateBounds()
{
    if (count == 0)
    {
        boundsCenter = {};
        boundsRadius = 0.0f;
        return;
    }
    Vector3 low = PositionOf(GetPoint(0));
    Vector3 high = low;
    for (std::int32_t i = 1; i < count; ++i)
    {
        const Vector3 p = PositionOf(GetPoint(i));
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const RibbonEmitterSettings* s = GetRibbonSettings();
    boundsCenter = low + (high - low) / 2.0f;
    // Half the box's diagonal reaches its corners. The margin uses the full width from the
    // settings, not each point's tapered one.
    boundsRadius = FastLength(high - low) / 2.0f + 1.5f * (s != nullptr ? s->width : 0.0f);
}
