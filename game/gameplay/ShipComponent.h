#pragma once
#include "engine/world/Component.h"

// The ship and its launch; its behaviour comes with the gameplay layer.
class ShipComponent : public Component
{
public:
    using Component::Init;  // the record overload stays callable beside the one below
    explicit ShipComponent(Actor* owner);
    ~ShipComponent() override;

    // Called once by the spawner right after the component is added; looking up the progress managers
    // comes with the ship's behaviour.
    void Init();
    bool IsInitialised() const { return initialised; }

private:
    bool initialised = false;
};
