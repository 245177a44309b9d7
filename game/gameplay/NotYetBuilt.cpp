#include "game/gameplay/NotYetBuilt.h"

namespace Kiv::GameplayNotYetBuilt
{
void StartCinematic(CameraCinematicComponent&, const std::vector<CameraKeyframe>&) {}
void StepCinematic(CameraCinematicComponent&, float) {}
bool IsCinematicFinished(const CameraCinematicComponent&)
{
    return true;
}

float PlayerVerticalVelocity(const Actor&)
{
    return 0.0f;
}
}  // namespace Kiv::GameplayNotYetBuilt
