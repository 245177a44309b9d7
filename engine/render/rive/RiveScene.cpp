/*
 * Runs one interface file as a live scene. Load builds the chain from file to artboard to scene,
 * binds the view model to both and then subscribes to the mouse. Update draws the artboard
 * stretched over the viewport, while the mouse handlers map window pixels back to artboard units
 * with the inverse viewport sizes. Moves store the last pointer position, and clicks reuse it
 * because their handler reads no position from the event.
 */
#include "engine/render/rive/RiveScene.h"

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/input/Input.h"
#include "engine/render/rive/InterfaceFile.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/Renderer.h"
#include "platform/vui/SceneInstance.h"

namespace Kiv
{
RiveScene::RiveScene() = default;

RiveScene::~RiveScene()
{
    // The listeners call into this object through a raw pointer, so they must end before its
    // members are destroyed.
    Unsubscribe();
}

void RiveScene::Unsubscribe()
{
    if (positionListener != nullptr)
    {
        Event::Unsubscribe<EngineInputEvent::MousePosition>(positionListener.get());
        positionListener.reset();
    }
    if (clickListener != nullptr)
    {
        Event::Unsubscribe<EngineInputEvent::MouseLeftClick>(clickListener.get());
        clickListener.reset();
    }
}

void RiveScene::Load(const std::string& path)
{
    // Set before the early returns below, so input is on even when the load fails.
    inputEnabled = true;
    if (ServiceRegistry::Get<RiveContext>() == nullptr)
    {
        KIV_LOG_ERROR("Interface file \"{}\" not loaded: there is no interface render context", path);
        return;
    }
    // Handlers go first, then the objects they use; the scene is released before the artboard that
    // made it.
    Unsubscribe();
    viewModelHandle.reset();
    scene.reset();
    artboard.reset();
    file = LoadInterfaceFile(path);
    if (file == nullptr)
    {
        return;
    }
    artboard = file->DefaultArtboard();
    if (artboard == nullptr)
    {
        KIV_LOG_ERROR("Interface file \"{}\" has no artboard", path);
        file.reset();
        return;
    }
    scene = artboard->DefaultScene();
    if (auto instance = file->DefaultViewModelInstance(*artboard))
    {
        // Bindings are made before the first Update, so the first advance already runs with the
        // view model attached. A file without a default instance leaves the handle null.
        viewModelHandle = std::make_unique<RiveViewModelHandle>(std::move(instance));
        viewModelHandle->BindToArtboard(artboard.get());
        viewModelHandle->BindToScene(scene.get());
    }
    positionListener = Event::Subscribe<EngineInputEvent::MousePosition>(
        EventListener<EngineInputEvent::MousePosition>(this, &RiveScene::OnMousePosition));
    // OnMouseLeftClick is a const method, so the listener is given a pointer to const.
    clickListener =
        Event::Subscribe<EngineInputEvent::MouseLeftClick>(EventListener<EngineInputEvent::MouseLeftClick>(
            static_cast<const RiveScene*>(this), &RiveScene::OnMouseLeftClick));
}

void RiveScene::SetViewport(std::int32_t width, std::int32_t height)
{
    viewportWidth = width;
    viewportHeight = height;
    // An empty viewport maps every position to 0 instead of dividing by zero.
    inverseViewportWidth = width != 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    inverseViewportHeight = height != 0 ? 1.0f / static_cast<float>(height) : 0.0f;
}

void RiveScene::Update(float dt)
{
    if (scene == nullptr || artboard == nullptr)
    {
        return;
    }
    RiveContext* context = ServiceRegistry::Get<RiveContext>();
    Kiv::Vui::Renderer* renderer = context != nullptr ? context->GetRenderer() : nullptr;
    const auto w = static_cast<float>(viewportWidth);
    const auto h = static_cast<float>(viewportHeight);
    const float aw = artboard->Width();
    const float ah = artboard->Height();
    // A 1920 wide artboard in a 960 wide viewport gives a scale of 0.5; each axis is scaled on its
    // own.
    const float sx = w / aw;
    const float sy = h / ah;
    // Stretched over the whole viewport: the aspect ratio is not kept, and the centring offset is 0.
    const Kiv::Vui::Transform2D view{sx, 0.0, 0.0, sy, (w - sx * aw) * 0.5f, (h - sy * ah) * 0.5f};
    if (renderer != nullptr)
    {
        renderer->Save();
        renderer->Transform(view);
    }
    // Advancing does not depend on the renderer, so the animation time keeps running when nothing
    // can be drawn. Save and Restore keep the view transform from reaching what is drawn next.
    scene->AdvanceAndApply(dt);
    if (renderer != nullptr)
    {
        scene->Draw(*renderer);
        renderer->Restore();
    }
}

void RiveScene::SetInputEnabled(bool enabled)
{
    // Only a change from off to on moves the pointer. MovePointer does not test the flag, so it
    // works here although the flag is still off.
    if (enabled && !inputEnabled)
    {
        const Input* input = ServiceRegistry::Get<Input>();
        if (input != nullptr && input->IsPointerKnown())
        {
            MovePointer(input->GetValue(Input::MouseX), input->GetValue(Input::MouseY));
        }
    }
    inputEnabled = enabled;
}

void RiveScene::OnMousePosition(const EngineInputEvent::MousePosition& event)
{
    if (!inputEnabled)
    {
        return;
    }
    MovePointer(event.value.x, event.value.y);
}

void RiveScene::MovePointer(float x, float y)
{
    if (artboard == nullptr || scene == nullptr)
    {
        return;
    }
    // With an artboard 1920 wide and a viewport 960 wide, x = 480 becomes 1920 / 960 * 480 = 960.
    // SetViewport must have run before, since the inverse sizes start at 0 and would put the
    // pointer at 0.
    lastPointerX = artboard->Width() * inverseViewportWidth * x;
    lastPointerY = artboard->Height() * inverseViewportHeight * y;
    scene->PointerMove(lastPointerX, lastPointerY);
}

void RiveScene::OnMouseLeftClick(const EngineInputEvent::MouseLeftClick& event) const
{
    if (scene == nullptr)
    {
        return;
    }
    // The input flag is not consulted: while it is off, the position simply stays where it was.
    if (event.value.state == 1)
    {
        scene->PointerDown(lastPointerX, lastPointerY);
    }
    else
    {
        scene->PointerUp(lastPointerX, lastPointerY);
    }
}
}  // namespace Kiv
