#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/render/rive/RiveProperty.h"

namespace Kiv
{
class RiveViewModelHandle;
}

// Cuts the text at every "/": "" gives one empty component, "a/" gives "a" and an empty component.
std::vector<std::string> SplitPath(std::string_view text);

// One node of a view-model handle's property tree.
class PropertyNode
{
public:
    // What the node stands for: the handle whose root it is (a root node, or the root of a nested view
    // model's handle), or the reference of a value property.
    using Object =
        std::variant<std::monostate, Kiv::RiveViewModelHandle*, std::unique_ptr<Kiv::RiveProperty>>;

    // A child owns the node of a value property; the child of a nested view model is the root of the nested
    // handle, which the child owns (and which owns its root).
    struct Child
    {
        PropertyNode* node = nullptr;
        std::unique_ptr<PropertyNode> ownedNode;
        std::unique_ptr<Kiv::RiveViewModelHandle> ownedHandle;

        Child();
        Child(Child&&) noexcept;
        Child& operator=(Child&&) noexcept;
        ~Child();
    };

    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    PropertyNode();
    ~PropertyNode();
    PropertyNode(const PropertyNode&) = delete;
    PropertyNode& operator=(const PropertyNode&) = delete;

    // The child of that name, or null.
    PropertyNode* FindChild(std::string_view name) const;

    // Splits the name; walks its leading components down from the root (a missing one drops the insertion);
    // at the node reached, the child under the last component gets the reference as its object (replacing
    // what it stood for), or a new child is added with it.
    static void InsertByPath(PropertyNode& root, std::string_view name,
                             std::unique_ptr<Kiv::RiveProperty> reference);

    std::unordered_map<std::string, Child, NameHash, std::equal_to<>> children;
    Object object;
};
