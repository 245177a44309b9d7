#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/render/Emitter.h"
#include "engine/render/RibbonEmitterSettings.h"

// Lays a trail of points behind its moving owner in a fixed ring and turns them every simulation into a
// line list with adjacency (previous, start, end, next per segment) that the renderer draws as a strip.
// Its settings are always RibbonEmitterSettings. Points are world positions whatever "inWorldSpace" says.
class RibbonEmitter : public Emitter
{
public:
    // The most ring points a ribbon has, whatever its rate, lifetime and "maxParticles" say.
    static constexpr std::uint64_t MaxCapacity = 1u << 14;

    // The base Play, then an empty ribbon (when the ring has at least two points).
    void Play() override;
    std::uint64_t GetVertexCount() const override { return vertices.size(); }
    const ParticleVertex* GetVertexData() const override
    {
        return vertices.empty() ? nullptr : vertices.data();
    }
    // Sizes the ring from the rate and lifetime and creates the "RibbonEmitter_DVX" buffer for it.
    void CreateVertexBuffer() override;
    // Lays points as the owner moves (or by time, or one per call without a rate) and rebuilds the
    // vertices.
    void Simulate(float deltaSeconds) override;
    // The box around the points, widened by one and a half widths.
    void UpdateBounds() override;

    // Makes the point after the newest one the newest (the oldest is overwritten when the ring is full).
    void AddPoint(const CommonUtilities::Vector3<float>& position, float lifeValue, float width);

    std::uint64_t GetCapacity() const { return capacity; }
    std::int32_t GetHead() const { return head; }
    std::int32_t GetCount() const { return count; }
    // The valid points from the oldest to the newest.
    const ParticleVertex& GetPoint(std::int32_t indexFromOldest) const;
    const std::vector<ParticleVertex>& GetVertices() const { return vertices; }
    float GetDistanceAccumulator() const { return distanceAccumulator; }
    const RibbonEmitterSettings* GetRibbonSettings() const;

private:
    std::size_t RingIndex(std::int32_t indexFromOldest) const;
    void ResetRing();
    void FillRing(const CommonUtilities::Vector3<float>& position, float life, float width);
    void LayByTime(const CommonUtilities::Vector3<float>& position, float deltaSeconds, float rate,
                   float life, float width);
    void LayByDistance(const CommonUtilities::Vector3<float>& position, float deltaSeconds, float rate,
                       float step, float life, float width);
    void BuildVertices(const RibbonEmitterSettings& s);

    std::uint64_t capacity = 0;
    std::vector<ParticleVertex> vertices;
    std::vector<ParticleVertex> points;
    std::int32_t head = -1;
    std::int32_t count = 0;
    float distanceAccumulator = 0.0f;
    float stationaryTime = 0.0f;
    CommonUtilities::Vector3<float> lastPosition;
    bool started = false;
};
