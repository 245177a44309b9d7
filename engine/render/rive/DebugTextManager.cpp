/*
 * Keeps world-space text labels made from one interface file and draws them at their projected
 * screen positions. Initialize has to load the file before AddText can give a label. One mutex
 * guards both the live list and the retired list: removed labels move to the second and stay alive
 * until the next Update takes them out. Update advances the visible labels and Draw paints them,
 * each holding the lock over its whole loop.
 */
#include "engine/render/rive/DebugTextManager.h"

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/rive/InterfaceFile.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/Renderer.h"
#include "platform/vui/SceneInstance.h"

namespace Kiv
{
// Defined here because the header only forward-declares the types that the label owns through
// unique_ptr.
DebugTextLabel::DebugTextLabel() = default;
// The scene first: it never reaches back into the artboard, but keep the natural order anyway.
DebugTextLabel::~DebugTextLabel()
{
    scene.reset();
    viewModelHandle.reset();
    artboard.reset();
}

DebugTextManager::DebugTextManager() = default;
DebugTextManager::~DebugTextManager() = default;

bool DebugTextManager::Initialize(const std::string& path, const std::string& propertyName)
{
    textPropertyName = propertyName;
    if (ServiceRegistry::Get<RiveContext>() == nullptr)
    {
        KIV_LOG_ERROR("Debug text file \"{}\" not loaded: there is no interface render context", path);
        return false;
    }
    // A failed load leaves the file null, which AddText answers with a null label.
    file = LoadInterfaceFile(path);
    return file != nullptr;
}

DebugTextLabel* DebugTextManager::AddText(const std::string& text,
                                          const CommonUtilities::Vector3<float>& position)
{
    if (file == nullptr)
    {
        return nullptr;
    }
    // Everything is made outside the lock; only the list changes under it.
    auto label = std::make_unique<DebugTextLabel>();
    label->artboard = file->DefaultArtboard();
    if (label->artboard == nullptr)
    {
        return nullptr;
    }
    label->scene = label->artboard->DefaultScene();
    // Without a view model instance the label is still made, but its text is only stored and not
    // written to any property.
    if (auto instance = file->DefaultViewModelInstance(*label->artboard))
    {
        label->viewModelHandle = std::make_unique<RiveViewModelHandle>(std::move(instance));
        label->viewModelHandle->BindToArtboard(label->artboard.get());
        label->viewModelHandle->BindToScene(label->scene.get());
        label->textProperty = label->viewModelHandle->GetProperty(textPropertyName);
    }
    label->position = position;
    label->text = text;
    if (label->textProperty != nullptr)
    {
        SetStringValue(label->textProperty, label->text.c_str());
    }
    // Taken before the move empties the unique_ptr. The list owns the label, and its growth moves
    // only the owning pointers, so this address holds until the Update that follows the label's
    // removal.
    DebugTextLabel* result = label.get();
    std::lock_guard lock(mutex);
    labels.push_back(std::move(label));
    return result;
}

void DebugTextManager::RemoveText(DebugTextLabel* label)
{
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        if (label != nullptr && labels[i].get() == label)
        {
            // Swapping with the last entry avoids shifting the rest but changes the order:
            // removing A from A, B, C leaves C, B, so indices and drawing order shift.
            std::swap(labels[i], labels.back());
            retired.push_back(std::move(labels.back()));
            labels.pop_back();
            return;
        }
    }
}

void DebugTextManager::Clear()
{
    std::lock_guard lock(mutex);
    for (auto& label : labels)
    {
        // Retired rather than destroyed, so pointers already handed out last until the next
        // Update.
        retired.push_back(std::move(label));
    }
    labels.clear();
}

void DebugTextManager::Update(float dt)
{
    // Declared before the lock and so destroyed after it: the retired labels are freed once the
    // mutex is released.
    std::vector<std::unique_ptr<DebugTextLabel>> removed;
    std::lock_guard lock(mutex);
    removed.swap(retired);
    for (const auto& label : labels)
    {
        // A hidden label is not advanced, so its animation resumes where it stopped.
        if (label->visible.load() && label->scene != nullptr)
        {
            label->scene->AdvanceAndApply(dt);
        }
    }
}

void DebugTextManager::Draw()
{
    RiveContext* context = ServiceRegistry::Get<RiveContext>();
    Kiv::Vui::Renderer* renderer = context != nullptr ? context->GetRenderer() : nullptr;
    if (renderer == nullptr)
    {
        return;
    }
    const SceneProvider* provider = ServiceRegistry::Get<SceneProvider>();
    const Scene* scene = provider != nullptr ? provider->scene : nullptr;
    if (scene == nullptr)
    {
        return;  // no camera to project with
    }
    std::lock_guard lock(mutex);
    for (const auto& label : labels)
    {
        if (!label->visible.load() || label->scene == nullptr || label->artboard == nullptr)
        {
            continue;
        }
        CommonUtilities::Vector2<float> point;
        if (!scene->ProjectToScreen(label->position, point))
        {
            continue;
        }
        // Scale, then move the artboard's origin onto the projected point.
        const double scale = label->scale.load();
        renderer->Save();
        // With scale 2 and a projected point of (100, 50), artboard point (10, 5) lands at (120,
        // 60). The surrounding save and restore keep one label's transform from adding to the
        // next.
        renderer->Transform(Kiv::Vui::Transform2D{scale, 0.0, 0.0, scale, point.x, point.y});
        label->scene->Draw(*renderer);
        renderer->Restore();
    }
}

std::size_t DebugTextManager::GetLabelCount() const
{
    std::lock_guard lock(mutex);
    return labels.size();
}

DebugTextLabel* DebugTextManager::GetLabel(std::size_t index) const
{
    std::lock_guard lock(mutex);
    // The lock covers only the lookup, so the caller must not use the label beyond the Update that
    // follows its removal.
    return index < labels.size() ? labels[index].get() : nullptr;
}
}  // namespace Kiv
