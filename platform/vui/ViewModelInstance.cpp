/*
 * Builds a tree of live instances from a file's view-model definitions and finds properties in it
 * by name or by slash-separated path. Create makes the one InstanceTree, and the constructor hands
 * that same tree on to each nested and list instance it makes. Construction runs depth first: a
 * child gets its own starting values, then the overrides held by the parent's property, and only
 * then is attached to that property.
 */
#include "platform/vui/ViewModelInstance.h"

#include "platform/vui/File.h"
#include "platform/vui/InstanceTree.h"

namespace Kiv::Vui
{
namespace
{
// Each entry's property index counts in the given instance, not in its parent, and must be in
// range because PropertyAt does not check it. The property's own kind decides which field of the
// value is read.
void ApplyOverrides(ViewModelInstance& instance, const std::vector<PropertyOverride>& overrides)
{
    // A fresh instance: nothing is bound yet, so the writes notify nobody.
    PropertyInstance::Pending unused;
    for (const PropertyOverride& entry : overrides)
    {
        PropertyInstance& property = instance.PropertyAt(entry.property);
        const ScalarValue& value = entry.value;
        switch (property.Kind())
        {
            case PropertyKind::Boolean:
                property.SetBoolLocked(value.boolean, unused);
                break;
            case PropertyKind::Number:
                property.SetNumberLocked(value.number, unused);
                break;
            case PropertyKind::Enum:
                property.SetEnumIndexLocked(value.index, unused);
                break;
            case PropertyKind::String:
                property.SetStringLocked(value.text, unused);
                break;
            case PropertyKind::Color:
                property.SetColorLocked(value.color, unused);
                break;
            default:
                break;  // image names are not overridden after instancing
        }
    }
}
}  // namespace

std::shared_ptr<ViewModelInstance> ViewModelInstance::Create(std::shared_ptr<const File> file,
                                                             std::size_t viewModel)
{
    // The null test has to come first, since the second test reads the file. With three view
    // models, indices 0 to 2 pass and 3 gives null.
    if (file == nullptr || viewModel >= file->ViewModels().size())
    {
        return nullptr;
    }
    return std::make_shared<ViewModelInstance>(std::move(file), viewModel, std::make_shared<InstanceTree>());
}

// The parameters hide the members of the same name, and file and tree are already moved from when
// the body runs, so the body must use this->file and this->tree.
ViewModelInstance::ViewModelInstance(std::shared_ptr<const File> file, std::size_t viewModel,
                                     std::shared_ptr<InstanceTree> tree)
    : file(std::move(file)), viewModel(static_cast<std::uint32_t>(viewModel)), tree(std::move(tree))
{
    // The reader has refused cycles and oversized trees, so this recursion ends and stays small.
    const ViewModelDefinition& definition = this->file->ViewModels()[viewModel];
    properties.reserve(definition.properties.size());
    for (std::size_t i = 0; i < definition.properties.size(); ++i)
    {
        const PropertyDefinition& property = definition.properties[i];
        // A negative index means the property has no enum.
        const EnumDefinition* enumDefinition =
            property.enumIndex >= 0 ? &this->file->Enums()[static_cast<std::size_t>(property.enumIndex)]
                                    : nullptr;
        auto instance = std::make_unique<PropertyInstance>(*this, property, static_cast<std::uint32_t>(i),
                                                           this->tree, enumDefinition);
        if (property.kind == PropertyKind::ViewModel)
        {
            auto nested = std::make_shared<ViewModelInstance>(
                this->file, static_cast<std::size_t>(property.viewModel), this->tree);
            ApplyOverrides(*nested, property.overrides);
            instance->SetNested(std::move(nested));
        }
        else if (property.kind == PropertyKind::List)
        {
            // One instance per entry, in order; an entry without overrides still adds an item with
            // the starting values.
            for (const std::vector<PropertyOverride>& item : property.items)
            {
                auto entry = std::make_shared<ViewModelInstance>(
                    this->file, static_cast<std::size_t>(property.viewModel), this->tree);
                ApplyOverrides(*entry, item);
                instance->AddItem(std::move(entry));
            }
        }
        // Pushed in definition order, so PropertyAt(i) matches definition i, which the override
        // indices rely on.
        properties.push_back(std::move(instance));
    }
}

ViewModelInstance::~ViewModelInstance() = default;

const std::string& ViewModelInstance::ViewModelName() const
{
    return file->ViewModels()[viewModel].name;
}

PropertyInstance* ViewModelInstance::FindProperty(std::string_view name) const
{
    for (const auto& property : properties)
    {
        if (property->Name() == name)
        {
            return property.get();
        }
    }
    return nullptr;
}

// Takes one name off the front per round: "hud/counters/total" looks up "hud", then "counters" in
// its nested instance, then "total". Without a slash, substr takes the whole rest and that
// property is the answer, even if it holds a nested instance itself.
PropertyInstance* ViewModelInstance::FindPath(std::string_view path) const
{
    const ViewModelInstance* instance = this;
    while (true)
    {
        const std::size_t slash = path.find('/');
        PropertyInstance* property = instance->FindProperty(path.substr(0, slash));
        if (property == nullptr || slash == std::string_view::npos)
        {
            return property;
        }
        instance = property->Nested();
        if (instance == nullptr)
        {
            return nullptr;
        }
        path.remove_prefix(slash + 1);
    }
}
}  // namespace Kiv::Vui
