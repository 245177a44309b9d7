#pragma once
// The game's interface file loaded into an interface scene on the null GPU backend, with the sample assets
// as the asset root, and pointer input as the input service would raise it.
#include <memory>
#include <string>

#include "engine/core/event/Event.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "tests/engine/render/RiveTestSupport.h"

namespace GameInterfaceTest
{
constexpr const char* InterfaceFile = "Rive/qz_interface.riv";
// The artboard's size; the viewport matches it, so pointer positions are artboard units.
constexpr int Width = 800;
constexpr int Height = 450;

class InterfaceScene : public RiveTest::InterfaceTest
{
protected:
    InterfaceScene()
    {
        UseSampleAssets();
        RegisterContext(Width, Height);
        scene = std::make_unique<Kiv::RiveScene>();
        scene->Load(InterfaceFile);
        scene->SetViewport(Width, Height);
    }
    ~InterfaceScene() override { scene.reset(); }

    Kiv::RiveViewModelHandle& Handle() const { return *scene->GetViewModelHandle(); }
    Kiv::RiveProperty* Property(const char* path) const { return Handle().GetProperty(path); }

    void Advance(float seconds = 1.0f / 60.0f) const { scene->Update(seconds); }
    // A press and release at the point, each taken by the next advance.
    void Click(float x, float y) const
    {
        EngineInputEvent::MousePosition position;
        position.value.device = 1;
        position.value.x = x;
        position.value.y = y;
        Kiv::Event::Dispatch(position);
        EngineInputEvent::MouseLeftClick click;
        click.value.device = 1;
        click.value.state = 1;
        Kiv::Event::Dispatch(click);
        Advance();
        click.value.state = 2;
        Kiv::Event::Dispatch(click);
        Advance();
    }

    std::unique_ptr<Kiv::RiveScene> scene;
};
}  // namespace GameInterfaceTest
