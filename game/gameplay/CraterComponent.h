#pragma once
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

// A crater that the spawner places away from its authored position; moving into place comes with the
// gameplay layer.
class CraterComponent : public Component
{
public:
    explicit CraterComponent(Actor* owner);
    ~CraterComponent() override;

    // The authored position, kept by the spawner before it moves the crater.
    void SetSavedPosition(const CommonUtilities::Vector3<float>& position) { savedPosition = position; }
    const CommonUtilities::Vector3<float>& GetSavedPosition() const { return savedPosition; }

private:
    CommonUtilities::Vector3<float> savedPosition;
};
