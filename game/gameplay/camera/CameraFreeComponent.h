#pragma once
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

struct CameraInputState;

// A fly camera for looking around a level: moved in its own axes and turned while the right mouse button is
// held, by the camera controller's free-camera input.
class CameraFreeComponent : public Component
{
public:
    using Component::Update;  // the frame update stays callable beside the camera rig's one below
    explicit CameraFreeComponent(Actor* owner);
    ~CameraFreeComponent() override;

    void Update(float deltaSeconds, const CameraInputState& input);

    CommonUtilities::Vector3<float> myMoveDirection;  // in the camera's own axes
    float mySpeed = 800.0f;                           // units per second
    float myLookSensitivity = 0.1f;                   // radians per unit of look input per second
    float mySpeedFactor = 1.0f;
    bool myLocked = false;
};
