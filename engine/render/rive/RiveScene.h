#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event/EventListener.h"
#include "engine/core/events/EngineInputEvents.h"

namespace Kiv::Vui
{
class ArtboardInstance;
class File;
class SceneInstance;
}  // namespace Kiv::Vui

namespace Kiv
{
class RiveViewModelHandle;

// One interface file shown over the window: its default artboard, the artboard's scene and the file's
// default view-model instance. Each update stretches the artboard over the viewport, advances the scene
// and draws it into the current interface frame; mouse positions and left clicks reach the scene as
// pointer events in artboard units.
class RiveScene
{
public:
    RiveScene();
    // Ends the two pointer subscriptions first.
    ~RiveScene();
    RiveScene(const RiveScene&) = delete;
    RiveScene& operator=(const RiveScene&) = delete;

    // Enables input, then loads the file when the interface render context exists. A missing or bad file
    // is logged and leaves the scene empty (an empty scene draws nothing).
    void Load(const std::string& path);
    // A scene that starts taking input puts its pointer where the input service has it (when known), so
    // the cursor it draws is where the mouse is from the first frame, not where it was when input stopped.
    void SetInputEnabled(bool enabled);
    bool IsInputEnabled() const { return inputEnabled; }
    // A side of 0 maps every pointer position to 0 on that axis.
    void SetViewport(std::int32_t width, std::int32_t height);
    void Update(float dt);

    void OnMousePosition(const EngineInputEvent::MousePosition& event);
    void OnMouseLeftClick(const EngineInputEvent::MouseLeftClick& event) const;

    RiveViewModelHandle* GetViewModelHandle() const { return viewModelHandle.get(); }
    Kiv::Vui::ArtboardInstance* GetArtboard() const { return artboard.get(); }
    Kiv::Vui::SceneInstance* GetScene() const { return scene.get(); }
    float GetLastPointerX() const { return lastPointerX; }
    float GetLastPointerY() const { return lastPointerY; }

private:
    void Unsubscribe();
    // The pointer to a position in window pixels.
    void MovePointer(float x, float y);

    std::unique_ptr<Kiv::Vui::SceneInstance> scene;
    std::unique_ptr<Kiv::Vui::ArtboardInstance> artboard;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    float inverseViewportWidth = 0.0f;
    float inverseViewportHeight = 0.0f;
    float lastPointerX = 0.0f;
    float lastPointerY = 0.0f;
    std::shared_ptr<const Kiv::Vui::File> file;
    std::unique_ptr<RiveViewModelHandle> viewModelHandle;
    bool inputEnabled = false;
    std::shared_ptr<EventListener<EngineInputEvent::MousePosition>> positionListener;
    std::shared_ptr<EventListener<EngineInputEvent::MouseLeftClick>> clickListener;
};
}  // namespace Kiv
