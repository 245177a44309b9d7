#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vui/PropertyInstance.h"

namespace Kiv::Vui
{
class File;
class InstanceTree;

// An instance of a view model of a file: its properties in the view model's order, each holding a value,
// a nested instance or list items. Nested and list instances share the root's tree (and lock).
class ViewModelInstance
{
public:
    // A new tree with the file's starting values; null for an index the file does not have.
    static std::shared_ptr<ViewModelInstance> Create(std::shared_ptr<const File> file, std::size_t viewModel);

    ViewModelInstance(std::shared_ptr<const File> file, std::size_t viewModel,
                      std::shared_ptr<InstanceTree> tree);
    ~ViewModelInstance();
    ViewModelInstance(const ViewModelInstance&) = delete;
    ViewModelInstance& operator=(const ViewModelInstance&) = delete;

    const File& GetFile() const { return *file; }
    // The view model's index in its file.
    std::uint32_t ViewModelId() const { return viewModel; }
    const std::string& ViewModelName() const;

    std::size_t PropertyCount() const { return properties.size(); }
    PropertyInstance& PropertyAt(std::size_t index) const { return *properties[index]; }
    // The first property of that name, or null.
    PropertyInstance* FindProperty(std::string_view name) const;
    // A property named through nested view models with "/" ("hud/counters/total"), or null.
    PropertyInstance* FindPath(std::string_view path) const;

    InstanceTree& Tree() const { return *tree; }
    const std::shared_ptr<InstanceTree>& SharedTree() const { return tree; }

private:
    std::shared_ptr<const File> file;
    std::uint32_t viewModel;
    std::shared_ptr<InstanceTree> tree;
    std::vector<std::unique_ptr<PropertyInstance>> properties;
};
}  // namespace Kiv::Vui
