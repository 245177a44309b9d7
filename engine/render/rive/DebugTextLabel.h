#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/math/Vector3.h"

namespace Kiv::Vui
{
class ArtboardInstance;
class SceneInstance;
}  // namespace Kiv::Vui

namespace Kiv
{
class RiveViewModelHandle;
struct RiveProperty;

// One world-space label: an instance of the label file's artboard whose text property carries the text.
// Its creator may change `visible` and `scale` from any thread.
struct DebugTextLabel
{
    DebugTextLabel();
    ~DebugTextLabel();
    DebugTextLabel(const DebugTextLabel&) = delete;
    DebugTextLabel& operator=(const DebugTextLabel&) = delete;

    std::unique_ptr<Kiv::Vui::ArtboardInstance> artboard;
    std::unique_ptr<Kiv::Vui::SceneInstance> scene;
    std::unique_ptr<RiveViewModelHandle> viewModelHandle;
    RiveProperty* textProperty = nullptr;
    std::string text;
    CommonUtilities::Vector3<float> position;
    std::atomic<bool> visible{true};
    std::atomic<float> scale{1.0f};
};
}  // namespace Kiv
