#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"

class Actor;

// The one place where the world library stands in for subsystems that are not built yet. Each entry moves
// to its subsystem when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The render window's client size, until the graphics engine answers it. The engine sets it at start-up
// and on every resize.
struct ClientSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
void SetClientSize(std::uint32_t width, std::uint32_t height);
ClientSize GetClientSize();

// The renderer's level-visual setters and the effect manager's gallery switch, until those services exist;
// the recorder, when set, sees every call (for tests).
struct LevelVisualsCall
{
    enum class Kind
    {
        Skybox,
        Cubemap,
        ColorGradingLut,
        Fog,
        EffectGallery,
    };
    Kind kind;
    std::string path;          // the texture setters
    float values[2] = {0, 0};  // fog density and height; the gallery flag as 0 or 1
};
using LevelVisualsRecorder = void (*)(const LevelVisualsCall& call);
void SetLevelVisualsRecorder(LevelVisualsRecorder recorder);
void SetSkybox(const std::string& path);
void SetCubemap(const std::string& path);
void SetColorGradingLut(const std::string& path);
void SetFog(float density, float height);
void SetEffectGallery(bool enabled);

// The animator component of skeletal meshes, until it lands: the spawner would add one after each
// skeletal-mesh component and load into it the animator files its tag rules choose. Until then no animator
// is made and nothing is loaded; the recorder, when set, sees every load the spawner asks for.
struct AnimatorLoad
{
    const Actor* actor = nullptr;
    std::string path;  // loading by name asks for "Animations/AnimatorJSONs/{name}_Animator.json"
    bool statesOnly = false;
};
using AnimatorLoadRecorder = void (*)(const AnimatorLoad& load);
void SetAnimatorLoadRecorder(AnimatorLoadRecorder recorder);
void LoadAnimatorByName(const Actor& actor, const std::string& name);
void LoadAnimator(const Actor& actor, const std::string& path, bool statesOnly);

}  // namespace Kiv::NotYetBuilt
