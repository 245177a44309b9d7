#pragma once
#include <memory>
#include <ostream>
#include <string_view>

#include "engine/render/rive/PropertyNode.h"

namespace Kiv::Vui
{
class ArtboardInstance;
class PropertyInstance;
class SceneInstance;
class ViewModelInstance;
}  // namespace Kiv::Vui

namespace Kiv
{
struct RiveProperty;
struct RiveTrigger;

// Access to a view-model instance's properties by "/"-separated paths through nested view models. The
// tree of references is built once; a path gives the same object for the handle's lifetime, so callers
// keep what they look up.
class RiveViewModelHandle
{
public:
    explicit RiveViewModelHandle(std::shared_ptr<Kiv::Vui::ViewModelInstance> instance);
    // The handle of the instance a nested view-model property refers to; empty for a null property or one
    // that refers to no instance.
    explicit RiveViewModelHandle(Kiv::Vui::PropertyInstance* nestedProperty);
    ~RiveViewModelHandle();
    RiveViewModelHandle(const RiveViewModelHandle&) = delete;
    RiveViewModelHandle& operator=(const RiveViewModelHandle&) = delete;

    // Binds the instance for the file's data bindings and for the scene's rules; paths of the file that
    // the instance lacks are logged and left out.
    void BindToArtboard(Kiv::Vui::ArtboardInstance* artboard);
    void BindToScene(Kiv::Vui::SceneInstance* scene);

    // What the path names: the handle of a nested view model, or the reference of a value property (of a
    // trigger, for GetTrigger); null when the path names nothing of that sort.
    RiveViewModelHandle* GetViewModel(std::string_view path);
    RiveProperty* GetProperty(std::string_view path);
    RiveTrigger* GetTrigger(std::string_view path);

    // Prints the instance to standard output (DumpViewModelInstance).
    void DumpViewModel(int depth) const;

    const std::shared_ptr<Kiv::Vui::ViewModelInstance>& GetInstance() const { return instance; }
    bool IsEmpty() const { return root == nullptr; }

private:
    void BuildTree();
    PropertyNode* FindNode(std::string_view path);

    std::shared_ptr<Kiv::Vui::ViewModelInstance> instance;
    std::unique_ptr<PropertyNode> root;
};
}  // namespace Kiv

// Writes an instance, one property a line at `depth` tabs: "(id) name" and its kind and value.
void DumpViewModelInstance(const Kiv::Vui::ViewModelInstance& instance, int depth, std::ostream& out);
