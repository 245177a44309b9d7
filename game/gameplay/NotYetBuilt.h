#pragma once
#include <vector>

class Actor;
class CameraAssistComponent;
class CameraCinematicComponent;
class CameraFreeComponent;
struct CameraInputState;
struct CameraKeyframe;

// The one place where the gameplay layer calls gameplay behaviour that is not built yet. Each entry moves to
// its component when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::GameplayNotYetBuilt
{
// The camera assist, the free camera and the cinematic camera. Until the cinematic camera plays paths, a
// path given to it is over at once, so the controller blends straight back to the orbit camera.
void UpdateCameraAssist(CameraAssistComponent& assist, float deltaSeconds, const CameraInputState& input);
void SetCameraAssistEnabled(CameraAssistComponent& assist, bool enabled);
void UpdateFreeCamera(CameraFreeComponent& free, float deltaSeconds, const CameraInputState& input);
void StartCinematic(CameraCinematicComponent& cinematic, const std::vector<CameraKeyframe>& keys);
void StepCinematic(CameraCinematicComponent& cinematic, float deltaSeconds);
bool IsCinematicFinished(const CameraCinematicComponent& cinematic);

// The player controller's vertical velocity (0 until the player's own controller keeps one).
float PlayerVerticalVelocity(const Actor& player);
}  // namespace Kiv::GameplayNotYetBuilt
