#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/render/rive/DebugTextLabel.h"

namespace Kiv::Vui
{
class File;
}

namespace Kiv
{
// World-space text labels drawn over the scene: each label is an instance of the label file's artboard,
// advanced with the interface and drawn with its artboard origin on the screen position of its world
// point. Labels are made by the level reader on the loading thread and by the effects manager on the main
// thread; the label list is locked, so adding and removing may happen while the main thread updates and
// draws. A removed label leaves the list at once and is destroyed by the next Update (on the main thread,
// where its text layouts were made).
class DebugTextManager
{
public:
    DebugTextManager();
    ~DebugTextManager();
    DebugTextManager(const DebugTextManager&) = delete;
    DebugTextManager& operator=(const DebugTextManager&) = delete;

    // Stores the property name first, then imports the file; false without the interface render context
    // or without a usable file (logged with its path).
    bool Initialize(const std::string& path, const std::string& textPropertyName);
    // A new label (visible, scale 1), or null without a file or an artboard. A label file without the text
    // property still gives labels; their text is kept but not shown.
    DebugTextLabel* AddText(const std::string& text, const CommonUtilities::Vector3<float>& position);
    // Swaps the label with the last one and removes it; an unknown or null label changes nothing.
    void RemoveText(DebugTextLabel* label);
    void Clear();
    // Destroys the removed labels, then advances the visible ones.
    void Update(float dt);
    // Draws the visible labels whose point projects onto the screen of the current scene's camera.
    void Draw();

    std::size_t GetLabelCount() const;
    // The label at a position of the list (tests), or null.
    DebugTextLabel* GetLabel(std::size_t index) const;

private:
    std::shared_ptr<const Kiv::Vui::File> file;
    std::string textPropertyName;
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<DebugTextLabel>> labels;
    std::vector<std::unique_ptr<DebugTextLabel>> retired;
};
}  // namespace Kiv
