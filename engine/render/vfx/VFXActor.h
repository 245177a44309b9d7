#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/InheritedVelocity.h"
#include "engine/render/vfx/MeshVFXEntry.h"
#include "engine/render/vfx/ParticleEntry.h"
#include "engine/world/Actor.h"

namespace Kiv
{
class VFXManager;

// A pooled effect: up to eight mesh groups and four particle systems read from one effect definition,
// each switched on for its window of the effect's clock. Played at a transform (optionally following it),
// it ends by its own timing, by Stop, or when the pool hands it out again. Created inactive; not part of
// the level's scene. Main thread only.
class VFXActor : public Actor
{
public:
    static constexpr std::size_t MaxMeshGroups = 8;
    static constexpr std::size_t MaxParticleSystems = 4;

    // When the finished callback fires.
    enum FinishedMode : std::int32_t
    {
        MeshGroupsDone = 0,
        ParticleSystemsDone = 1,
        WhenStopped = 2,
    };

    VFXActor();
    ~VFXActor() override;

    // Advances the entries, fires a due finished callback, and ends or rewinds the effect once its time
    // is up.
    void Update(float deltaSeconds) override;
    // Starts over at the transform (its scale dropped), moving at the velocity (null: still); with follow,
    // keeps to the transform, which must stay valid while the effect plays.
    void Play(const CommonUtilities::Matrix4x4<float>* transform,
              const CommonUtilities::Vector3<float>* velocity, bool follow);
    // Ends the effect now: a callback waiting for the stop fires, particle systems are stopped and cleared.
    void Stop();
    // Replaces the callback (the previous one is dropped without being called).
    void SetOnFinished(std::function<void()> callback, std::int32_t mode);
    void SetInheritedVelocity(const InheritedVelocity& velocity);
    // A looping effect finishes once its current cycle has passed its lifetime.
    void EndLoop() { endLoop = true; }
    void UpdateEntries(float deltaSeconds);

    // Reads an effect definition (through the asset root) into the actor. False without the mesh library
    // service or when the file cannot be read, is not JSON or its root is not an object. A particle system
    // whose file is missing or broken is left out (and logged), as one without emitters is. `why`, when
    // given, receives the reason of a false result.
    bool LoadDefinition(const std::string& path, std::string* why = nullptr);
    // The same for the definition's text.
    bool LoadDefinitionText(std::string_view text);

    const std::array<std::shared_ptr<MeshVFXEntry>, MaxMeshGroups>& GetMeshGroups() const
    {
        return meshGroups;
    }
    const std::array<std::shared_ptr<ParticleEntry>, MaxParticleSystems>& GetParticleSystems() const
    {
        return particleSystems;
    }
    float GetTotalTime() const { return totalTime; }
    float GetLifetime() const { return lifetime; }
    float GetMeshDuration() const { return meshDuration; }
    float GetParticleDuration() const { return particleDuration; }
    float GetElapsed() const { return elapsed; }
    bool IsLooping() const { return isLooping; }
    bool IsFollowing() const { return following; }
    // The transform a following effect keeps to (null when it does not follow one).
    const CommonUtilities::Matrix4x4<float>* GetFollowTarget() const
    {
        return following ? followTarget : nullptr;
    }
    bool GetInheritRotation() const { return inheritRotation; }
    const CommonUtilities::Vector3<float>& GetVelocity() const { return velocity; }
    std::int32_t GetFinishedMode() const { return finishedMode; }

private:
    friend class VFXManager;

    // `withoutContent`, when given, receives how many mesh-group and particle entries had no "ContentPath".
    bool ReadDefinition(const rapidjson::Value& root, std::size_t* withoutContent = nullptr);

    std::array<std::shared_ptr<MeshVFXEntry>, MaxMeshGroups> meshGroups;
    const CommonUtilities::Matrix4x4<float>* followTarget = nullptr;
    CommonUtilities::Vector3<float> velocity;
    CommonUtilities::Vector3<float> followOffset;
    std::array<std::shared_ptr<ParticleEntry>, MaxParticleSystems> particleSystems;
    float totalTime = 0.0f;
    float lifetime = 0.0f;
    float meshDuration = 0.0f;
    float particleDuration = 0.0f;
    float elapsed = 0.0f;
    bool isLooping = false;
    bool following = false;
    bool endLoop = false;
    bool inheritRotation = true;
    std::function<void()> onFinished;
    std::int32_t finishedMode = WhenStopped;
    // In the manager's active list (kept apart from the active flag, which Stop clears while the actor
    // is still listed until the manager's next update).
    bool listed = false;
};
}  // namespace Kiv
