#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"

class Emitter;
class RibbonEmitterSettings;

// A particle system as its emitters, its loader and the renderer see it: it owns the emitters, places them in
// the world and says whether it plays. The world's particle component is one; the renderer needs no more of
// it than this, so the component can drive the renderer's emitters without the renderer knowing the world's
// component.
class EmitterOwner
{
public:
    // 0 stopped, 2 playing, 3 stopping; the renderer draws a system above 0.
    virtual std::int32_t GetPlayState() const = 0;
    // Null when the index is not below the count.
    virtual Emitter* GetEmitter(std::uint64_t index) const = 0;
    virtual std::uint64_t GetEmitterCount() const = 0;
    // Where the emitters stand: the system's local transform (when set), then its carrier's.
    virtual CommonUtilities::Matrix4x4<float> GetWorldTransform() const = 0;
    virtual const CommonUtilities::Vector4<float>& GetSpawnOrigin() const = 0;
    // The transform of whatever carries the system (its particles' normals follow it); null without one.
    virtual const CommonUtilities::Matrix4x4<float>* GetCarrierTransform() const = 0;

    // For the loader of particle-system files: the system becomes the emitter's owner and owns it.
    virtual void AddEmitter(std::unique_ptr<Emitter> emitter) = 0;
    // A new ribbon emitter with a copy of the settings, its vertex buffer created before it is added.
    virtual void AddRibbonEmitter(const RibbonEmitterSettings& settings) = 0;
    virtual void SetName(std::string value) = 0;

protected:
    EmitterOwner() = default;
    EmitterOwner(const EmitterOwner&) = default;
    EmitterOwner& operator=(const EmitterOwner&) = default;
    // Never deleted through this side: the owner's own class ends it.
    ~EmitterOwner() = default;
};
