/*
 * Connects one artboard's nodes to a view model. Binding resolves the file's property paths once
 * into direct pointers, and each ApplyBindings then reads those properties under the instance
 * tree's lock and writes them to the shared ArtboardContent, which ignores values that did not
 * change. Nodes that follow the pointer are placed after the bindings, from the position
 * SetPointer stored. Drawing, hit testing and the revision are passed on to the content.
 */
#include "platform/vui/ArtboardInstance.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/vui/ArtboardContent.h"
#include "platform/vui/File.h"
#include "platform/vui/InstanceTree.h"
#include "platform/vui/Renderer.h"
#include "platform/vui/SceneInstance.h"
#include "platform/vui/ViewModelInstance.h"

namespace Kiv::Vui
{
ArtboardInstance::ArtboardInstance(std::shared_ptr<const File> file, std::size_t index)
    : file(std::move(file)), index(index)
{
    // The parameter has been moved from by now, so the member has to be named through this.
    const ArtboardDefinition& definition = this->file->Artboards()[index];
    content = std::make_shared<ArtboardContent>(this->file, definition);
    for (std::size_t i = 0; i < definition.nodes.size(); ++i)
    {
        if (definition.nodes[i].followPointer)
        {
            // Collected once in node order, so placing the followers later does not search the
            // whole tree.
            followers.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

ArtboardInstance::~ArtboardInstance() = default;

const ArtboardDefinition& ArtboardInstance::Definition() const
{
    return file->Artboards()[index];
}

std::unique_ptr<SceneInstance> ArtboardInstance::DefaultScene()
{
    return std::make_unique<SceneInstance>(*this);
}

void ArtboardInstance::BindViewModelInstance(std::shared_ptr<ViewModelInstance> instance,
                                             std::vector<std::string>* unresolved)
{
    // The bindings hold raw pointers to properties of the previous instance, which the assignment
    // below may destroy, so they go first.
    bindings.clear();
    viewModel = std::move(instance);
    // Binding null only detaches: the nodes keep the values they were last given.
    if (viewModel == nullptr)
    {
        return;
    }
    for (const BindingDefinition& definition : Definition().bindings)
    {
        PropertyInstance* property = viewModel->FindPath(definition.path);
        // A property of another kind is treated like a missing one, so Apply can rely on the kind
        // the file declared. The path is added to the caller's list, which is not cleared here.
        if (property == nullptr || property->Kind() != definition.kind)
        {
            if (unresolved != nullptr)
            {
                unresolved->push_back(definition.path);
            }
            continue;
        }
        bindings.push_back(Binding{&definition, property});
    }
    ApplyBindings();  // the nodes show the instance's values from the first draw on
}

void ArtboardInstance::ApplyBindings()
{
    // Without a view model there is no tree to lock and no binding to apply, but the followers
    // still have to move.
    if (viewModel == nullptr)
    {
        ApplyBindingsLocked();
        return;
    }
    // Held across all the bindings. A caller that already has this lock uses ApplyBindingsLocked,
    // so that it is not taken a second time.
    std::lock_guard lock(viewModel->Tree().mutex);
    ApplyBindingsLocked();
}

void ArtboardInstance::ApplyBindingsLocked()
{
    // Bindings come before followers, because they may move a follower's parent. It also means
    // that the pointer wins where a binding sets the X or Y of a follower.
    for (const Binding& binding : bindings)
    {
        Apply(binding);
    }
    if (pointerKnown)
    {
        for (const std::uint32_t node : followers)
        {
            // The pointer in the coordinates of the node's parent.
            double x = pointerX;
            double y = pointerY;
            const std::int32_t parent = Definition().nodes[node].parent;
            if (parent >= 0)
            {
                // With a parent at (100, 50) and scale 2, a pointer at (140, 90) becomes (20, 20)
                // for the node. A follower inside another follower works as well: parents come
                // earlier in the list, so the outer one has already moved.
                const Transform2D world = content->WorldTransform(static_cast<std::size_t>(parent));
                if (!world.IsInvertible())
                {
                    // The parent is flattened to nothing, so no position inside it matches the
                    // pointer; the node stays where it was.
                    continue;
                }
                world.Inverse().Apply(x, y);
            }
            content->SetNumber(node, Attribute::X, static_cast<float>(x));
            content->SetNumber(node, Attribute::Y, static_cast<float>(y));
        }
    }
}

// Turns one property into the form its target attribute needs. The reads are the Locked ones, so
// the tree's lock must be held whenever a view model is bound.
void ArtboardInstance::Apply(const Binding& binding)
{
    const BindingDefinition& definition = *binding.definition;
    const PropertyInstance& property = *binding.property;
    switch (definition.attribute)
    {
        case Attribute::Visible:
        {
            const bool value =
                definition.hasEquals ? property.EqualsLocked(definition.equals) : property.BoolLocked();
            // The comparison flips the value when invert is set: true with invert gives false, and
            // false with invert gives true.
            content->SetVisible(definition.node, value != definition.invert);
            return;
        }
        case Attribute::Fill:
        case Attribute::Stroke:
            content->SetColor(definition.node, definition.attribute, property.IndexLocked());
            return;
        case Attribute::Image:
        {
            const std::vector<std::string>& names = file->ImageNames();
            const auto it = std::find(names.begin(), names.end(), property.TextLocked());
            // The file refers to images by index, so the name is looked up on each apply; a name
            // it does not have gives -1.
            content->SetImage(definition.node,
                              it == names.end() ? -1 : static_cast<std::int32_t>(it - names.begin()));
            return;
        }
        case Attribute::Text:
        {
            // Assigning reuses the string's memory from the previous text, so composing on every
            // frame seldom allocates.
            scratch.assign(definition.prefix);
            switch (property.Kind())
            {
                case PropertyKind::String:
                    scratch += property.TextLocked();
                    break;
                case PropertyKind::Number:
                {
                    char number[64];
                    // With two decimals 3.14159 becomes "3.14". The output is bounded by the
                    // buffer, so a longer number is cut at 63 characters.
                    std::snprintf(number, sizeof(number), "%.*f", definition.decimals,
                                  static_cast<double>(property.NumberLocked()));
                    scratch += number;
                    break;
                }
                case PropertyKind::Enum:
                {
                    const EnumDefinition* enumDefinition = property.Enum();
                    // An index past the enum's values adds nothing, which leaves just the prefix
                    // and the suffix.
                    if (enumDefinition != nullptr && property.IndexLocked() < enumDefinition->values.size())
                    {
                        scratch += enumDefinition->values[property.IndexLocked()];
                    }
                    break;
                }
                case PropertyKind::Boolean:
                    scratch += property.BoolLocked() ? "true" : "false";
                    break;
                default:
                    break;
            }
            scratch += definition.suffix;
            content->SetText(definition.node, scratch);
            return;
        }
        default:
            // A property of 0.5 with scale 200 and offset 10 gives 110. SetNumber then applies the
            // limits of the attribute.
            content->SetNumber(definition.node, definition.attribute,
                               property.NumberLocked() * definition.scale + definition.offset);
            return;
    }
}

void ArtboardInstance::SetPointer(float x, float y)
{
    pointerKnown = true;
    pointerX = x;
    pointerY = y;
}

void ArtboardInstance::Draw(Renderer& renderer)
{
    renderer.DrawArtboard(content);
}

std::int32_t ArtboardInstance::FindNode(std::string_view name) const
{
    const std::vector<NodeDefinition>& nodes = Definition().nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        // An empty name matches nothing, so unnamed nodes cannot be found by accident. Of several
        // nodes with the same name the first one is returned.
        if (!name.empty() && nodes[i].name == name)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

const NodeAttributes& ArtboardInstance::NodeAt(std::size_t node) const
{
    return content->Attributes(node);
}

Transform2D ArtboardInstance::NodeWorldTransform(std::size_t node) const
{
    return content->WorldTransform(node);
}

std::int32_t ArtboardInstance::HitTest(float x, float y)
{
    return content->HitTest(x, y);
}

std::uint64_t ArtboardInstance::Revision() const
{
    return content->Revision();
}
}  // namespace Kiv::Vui
