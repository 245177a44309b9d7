#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vui/FileModel.h"
#include "platform/vui/Transform2D.h"

namespace Kiv::Vui
{
class ArtboardContent;
class File;
class PropertyInstance;
class Renderer;
class SceneInstance;
class ViewModelInstance;

// One instance of an artboard of a file: its node tree with the current attributes, bound to at most one
// view-model instance whose values the file's bindings carry to node attributes. Artboards hold no time of
// their own: timelines and rules belong to the scene made of the artboard.
class ArtboardInstance
{
public:
    ArtboardInstance(std::shared_ptr<const File> file, std::size_t index);
    ~ArtboardInstance();
    ArtboardInstance(const ArtboardInstance&) = delete;
    ArtboardInstance& operator=(const ArtboardInstance&) = delete;

    const ArtboardDefinition& Definition() const;
    const std::string& Name() const { return Definition().name; }
    float Width() const { return Definition().width; }
    float Height() const { return Definition().height; }
    const File& GetFile() const { return *file; }

    // The artboard's scene: its rules and timelines over this instance (a scene without either is static).
    // The scene must not outlive the artboard's use: it advances and draws through it.
    std::unique_ptr<SceneInstance> DefaultScene();

    // Resolves the bindings' property paths in the instance (a path it lacks leaves that binding out and is
    // added to `unresolved`) and applies them. Binding again replaces the previous instance.
    void BindViewModelInstance(std::shared_ptr<ViewModelInstance> instance,
                               std::vector<std::string>* unresolved);
    const std::shared_ptr<ViewModelInstance>& BoundViewModelInstance() const { return viewModel; }

    // Carries the bound values to the nodes (and pointer-following nodes to the last pointer position).
    void ApplyBindings();
    // The same for a caller that holds the instance tree's lock.
    void ApplyBindingsLocked();
    // The pointer position (artboard units) that pointer-following nodes take at the next ApplyBindings.
    void SetPointer(float x, float y);

    // Draws the current state under the renderer's transform.
    void Draw(Renderer& renderer);

    // Node look-up by name (-1 when absent) and the node's current attributes.
    std::int32_t FindNode(std::string_view name) const;
    const NodeAttributes& NodeAt(std::size_t node) const;
    // The node's current transform to artboard units: its own, then its parents' out to the artboard.
    Transform2D NodeWorldTransform(std::size_t node) const;
    std::int32_t HitTest(float x, float y);
    ArtboardContent& Content() { return *content; }
    const std::shared_ptr<ArtboardContent>& SharedContent() const { return content; }
    std::uint64_t Revision() const;

private:
    struct Binding
    {
        const BindingDefinition* definition;
        PropertyInstance* property;
    };

    void Apply(const Binding& binding);

    std::shared_ptr<const File> file;
    std::size_t index;
    std::shared_ptr<ArtboardContent> content;
    std::shared_ptr<ViewModelInstance> viewModel;
    std::vector<Binding> bindings;
    std::vector<std::uint32_t> followers;  // nodes that follow the pointer
    bool pointerKnown = false;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    std::string scratch;  // text being composed, reused every frame
};
}  // namespace Kiv::Vui
