/*
 * Wraps a view-model instance in a tree of nodes so that its properties can be found by
 * slash-separated paths. The constructor builds the tree, making a further handle for each nested
 * view model and hanging that handle's root in as a child, so one lookup can walk through several
 * handles. FindNode does the walking, and the typed getters then check what the node reached
 * stands for. The bind methods pass the instance on and log the paths it could not resolve, and
 * the dump functions read the instance directly, without the tree.
 */
#include "engine/render/rive/RiveViewModelHandle.h"

#include <iostream>
#include <string>
#include <vector>

#include "engine/core/Logging.h"
#include "engine/render/rive/RiveProperty.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/Color.h"
#include "platform/vui/SceneInstance.h"
#include "platform/vui/ViewModelInstance.h"

namespace Kiv
{
namespace
{
void LogUnresolved(const std::vector<std::string>& paths, const char* what)
{
    for (const std::string& path : paths)
    {
        KIV_LOG_WARN("Interface {} skipped: the view model has no property \"{}\"", what, path);
    }
}
}  // namespace

RiveViewModelHandle::RiveViewModelHandle(std::shared_ptr<Kiv::Vui::ViewModelInstance> instance)
    : instance(std::move(instance))
{
    // The parameter hides the member and has been moved from, so the member must be named through
    // this. A null instance leaves root null, which FindNode and BuildTree's nested case test for.
    if (this->instance != nullptr)
    {
        root = std::make_unique<PropertyNode>();
        // The root keeps a raw pointer to this handle, so the handle must stay at its address;
        // nested ones are made on the heap and only their owning pointer moves.
        root->object = this;
        BuildTree();
    }
}

// A null property becomes a null instance, which gives a handle without a root.
RiveViewModelHandle::RiveViewModelHandle(Kiv::Vui::PropertyInstance* nestedProperty)
    : RiveViewModelHandle(nestedProperty != nullptr ? nestedProperty->NestedShared()
                                                    : std::shared_ptr<Kiv::Vui::ViewModelInstance>())
{
}

RiveViewModelHandle::~RiveViewModelHandle() = default;

void RiveViewModelHandle::BuildTree()
{
    // The order of properties matters. A value named "a/b" needs the node "a" to exist already, or
    // InsertByPath drops it. A value named like an earlier entry replaces what that entry stood
    // for, while a nested view model with a name already taken is left out.
    for (std::size_t i = 0; i < instance->PropertyCount(); ++i)
    {
        Kiv::Vui::PropertyInstance& property = instance->PropertyAt(i);
        switch (property.Kind())
        {
            case Kiv::Vui::PropertyKind::ViewModel:
            {
                auto nested = std::make_unique<RiveViewModelHandle>(&property);
                if (nested->root == nullptr || root->children.contains(std::string_view(property.Name())))
                {
                    break;  // the first entry of a name stays
                }
                PropertyNode::Child child;
                // Read before the handle is moved away in the next step; the root's address does
                // not change with the move.
                child.node = nested->root.get();
                child.ownedHandle = std::move(nested);
                root->children.emplace(property.Name(), std::move(child));
                break;
            }
            case Kiv::Vui::PropertyKind::Trigger:
                // Made as RiveTrigger, not plain RiveProperty, because GetTrigger casts the
                // reference back to that type.
                PropertyNode::InsertByPath(*root, property.Name(), std::make_unique<RiveTrigger>(&property));
                break;
            case Kiv::Vui::PropertyKind::Boolean:
            case Kiv::Vui::PropertyKind::Number:
            case Kiv::Vui::PropertyKind::Enum:
            case Kiv::Vui::PropertyKind::String:
            case Kiv::Vui::PropertyKind::Image:
                PropertyNode::InsertByPath(*root, property.Name(), std::make_unique<RiveProperty>(&property));
                break;
            default:
                break;  // colours and lists have no reference
        }
    }
}

void RiveViewModelHandle::BindToArtboard(Kiv::Vui::ArtboardInstance* artboard)
{
    if (artboard == nullptr)
    {
        return;
    }
    std::vector<std::string> unresolved;
    // Unresolved paths are collected and logged as warnings, one for each path; they do not stop
    // the binding call from returning here.
    artboard->BindViewModelInstance(instance, &unresolved);
    LogUnresolved(unresolved, "binding");
}

void RiveViewModelHandle::BindToScene(Kiv::Vui::SceneInstance* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    std::vector<std::string> unresolved;
    scene->BindViewModelInstance(instance, &unresolved);
    LogUnresolved(unresolved, "rule");
}

PropertyNode* RiveViewModelHandle::FindNode(std::string_view path)
{
    if (root == nullptr)
    {
        return nullptr;
    }
    // An empty tree is built again on each lookup. Only this handle's own root is tested, not the
    // roots of nested handles.
    if (root->children.empty())
    {
        BuildTree();
    }
    PropertyNode* node = root.get();
    // "player/hp" goes from the root to "player" and then to "hp", crossing into the nested
    // handle's tree if "player" is a view model. An empty path looks for a child with an empty
    // name and does not return the root.
    for (const std::string& component : SplitPath(path))
    {
        node = node->FindChild(component);
        if (node == nullptr)
        {
            return nullptr;
        }
    }
    return node;
}

RiveViewModelHandle* RiveViewModelHandle::GetViewModel(std::string_view path)
{
    PropertyNode* node = FindNode(path);
    // A value property's node holds another variant type, so get_if gives null and the path counts
    // as no view model.
    RiveViewModelHandle* const* handle =
        node != nullptr ? std::get_if<RiveViewModelHandle*>(&node->object) : nullptr;
    return handle != nullptr ? *handle : nullptr;
}

RiveProperty* RiveViewModelHandle::GetProperty(std::string_view path)
{
    PropertyNode* node = FindNode(path);
    auto* reference = node != nullptr ? std::get_if<std::unique_ptr<RiveProperty>>(&node->object) : nullptr;
    // The tree keeps ownership, so the returned pointer is valid only while this handle lives and
    // the node keeps that reference.
    return reference != nullptr ? reference->get() : nullptr;
}

RiveTrigger* RiveViewModelHandle::GetTrigger(std::string_view path)
{
    RiveProperty* reference = GetProperty(path);
    // References of trigger properties are made as RiveTrigger (BuildTree).
    if (reference == nullptr || reference->property == nullptr ||
        reference->property->Kind() != Kiv::Vui::PropertyKind::Trigger)
    {
        return nullptr;
    }
    // The kind test above is what makes this cast valid, as RiveProperty has no virtual functions
    // for a checked cast.
    return static_cast<RiveTrigger*>(reference);
}

void RiveViewModelHandle::DumpViewModel(int depth) const
{
    if (instance != nullptr)
    {
        DumpViewModelInstance(*instance, depth, std::cout);
    }
}
}  // namespace Kiv

void DumpViewModelInstance(const Kiv::Vui::ViewModelInstance& instance, int depth, std::ostream& out)
{
    using Kiv::Vui::PropertyKind;
    // A negative depth would turn into a huge size_t count, so it is clamped to no indent.
    const std::string indent(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    for (std::size_t i = 0; i < instance.PropertyCount(); ++i)
    {
        const Kiv::Vui::PropertyInstance& property = instance.PropertyAt(i);
        out << indent << '(' << property.Id() << ") " << property.Name();
        // The kind is that of the property found again by its name.
        const Kiv::Vui::PropertyInstance& found = *instance.FindProperty(property.Name());
        switch (found.Kind())
        {
            case PropertyKind::ViewModel:
                out << " [ViewModelInstance " << found.Nested()->ViewModelId() << "]\n";
                DumpViewModelInstance(*found.Nested(), depth + 1, out);
                break;
            case PropertyKind::List:
                out << " [List, " << found.ListItems().size() << "]\n";
                // Items are written one level deeper, each as a whole instance with its own
                // closing blank line.
                for (const auto& item : found.ListItems())
                {
                    DumpViewModelInstance(*item, depth + 1, out);
                }
                break;
            case PropertyKind::Trigger:
                out << " [Trigger]\n";
                break;
            case PropertyKind::Boolean:
                out << " [Boolean] -- Value: " << (found.GetBool() ? "true" : "false") << '\n';
                break;
            case PropertyKind::Number:
                out << " [Number] -- Value: " << found.GetNumber() << '\n';
                break;
            case PropertyKind::String:
                out << " [String] -- Value: \"" << found.GetString() << "\"\n";
                break;
            case PropertyKind::Color:
            {
                const std::uint32_t color = found.GetColor();
                out << " [Color] -- Value: (R: " << Kiv::Vui::ColorRed(color)
                    << ", G: " << Kiv::Vui::ColorGreen(color) << ", B: " << Kiv::Vui::ColorBlue(color)
                    << ", A: " << Kiv::Vui::ColorAlpha(color) << ")\n";
                break;
            }
            case PropertyKind::Enum:
                out << " [Enum] -- Value: " << found.GetEnumIndex() << '\n';
                break;
            default:
                out << " [unknown type]\n";
                break;
        }
    }
    // Ends each instance with a blank line, nested ones included, so an instance without
    // properties still writes one line.
    out << '\n';
}
