#pragma once
#include <vector>

class Actor;
class CameraCinematicComponent;
struct CameraKeyframe;

// The one place where the gameplay layer calls gameplay behaviour that is not built yet. Each entry moves to
// its component when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::GameplayNotYetBuilt
{
// The cinematic camera. Until it plays paths, a path given to it is over at once, so the controller blends
// straight back to the orbit camera.
void StartCinematic(CameraCinematicComponent& cinematic, const std::vector<CameraKeyframe>& keys);
void StepCinematic(CameraCinematicComponent& cinematic, float deltaSeconds);
bool IsCinematicFinished(const CameraCinematicComponent& cinematic);

// The player controller's vertical velocity (0 until the player's own controller keeps one).
float PlayerVerticalVelocity(const Actor& player);
}  // namespace Kiv::GameplayNotYetBuilt
