/*
 * Keeps the client size and two recorder callbacks in process-wide atomics. The level-visual
 * setters pack their arguments into one record shape and pass it through Record, while both
 * animator loads end in LoadAnimator. With no recorder set, those calls have no effect.
 */
#include "engine/world/NotYetBuilt.h"

#include <fmt/format.h>

#include <atomic>

namespace Kiv::NotYetBuilt
{
namespace
{
std::atomic<std::uint32_t> clientWidth{0};
std::atomic<std::uint32_t> clientHeight{0};
std::atomic<LevelVisualsRecorder> levelVisualsRecorder{nullptr};
std::atomic<AnimatorLoadRecorder> animatorLoadRecorder{nullptr};
}  // namespace

void SetClientSize(std::uint32_t width, std::uint32_t height)
{
    clientWidth.store(width);
    clientHeight.store(height);
}

ClientSize GetClientSize()
{
    return {clientWidth.load(), clientHeight.load()};
}

void SetLevelVisualsRecorder(LevelVisualsRecorder recorder)
{
    levelVisualsRecorder.store(recorder);
}

namespace
{
void Record(const LevelVisualsCall& call)
{
    // Loaded once into a local, so a recorder cleared by another thread after the test cannot turn
    // this into a call through null.
    if (const LevelVisualsRecorder recorder = levelVisualsRecorder.load())
    {
        recorder(call);
    }
}
}  // namespace

void SetSkybox(const std::string& path)
{
    Record({LevelVisualsCall::Kind::Skybox, path});
}

void SetCubemap(const std::string& path)
{
    Record({LevelVisualsCall::Kind::Cubemap, path});
}

void SetColorGradingLut(const std::string& path)
{
    Record({LevelVisualsCall::Kind::ColorGradingLut, path});
}

void SetFog(float density, float height)
{
    Record({LevelVisualsCall::Kind::Fog, {}, {density, height}});
}

void SetEffectGallery(bool enabled)
{
    Record({LevelVisualsCall::Kind::EffectGallery, {}, {enabled ? 1.0f : 0.0f, 0.0f}});
}

void SetAnimatorLoadRecorder(AnimatorLoadRecorder recorder)
{
    animatorLoadRecorder.store(recorder);
}

void LoadAnimatorByName(const Actor& actor, const std::string& name)
{
    // The name "Wolf" gives "Animations/AnimatorJSONs/Wolf_Animator.json".
    LoadAnimator(actor, fmt::format("Animations/AnimatorJSONs/{}_Animator.json", name), false);
}

void LoadAnimator(const Actor& actor, const std::string& path, bool statesOnly)
{
    if (const AnimatorLoadRecorder recorder = animatorLoadRecorder.load())
    {
        // The record carries the caller's actor by address, so a recorder that keeps it must not
        // use it after the actor is gone.
        recorder({&actor, path, statesOnly});
    }
}

}  // namespace Kiv::NotYetBuilt
