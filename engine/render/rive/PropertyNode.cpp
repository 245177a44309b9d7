/*
 * Builds and searches the tree that maps slash-separated names to view-model nodes. SplitPath cuts
 * a name into components, and InsertByPath follows them with FindChild, one level per component.
 */
#include "engine/render/rive/PropertyNode.h"

#include "engine/render/rive/RiveViewModelHandle.h"

std::vector<std::string> SplitPath(std::string_view text)
{
    std::vector<std::string> components;
    while (true)
    {
        const std::size_t slash = text.find('/');
        components.emplace_back(text.substr(0, slash));
        // The last component has no slash after it: "a/b" gives "a", leaves "b", then adds "b" and
        // returns.
        if (slash == std::string_view::npos)
        {
            return components;
        }
        text.remove_prefix(slash + 1);
    }
}

// Defined here, where RiveViewModelHandle is complete; the header only declares it, and destroying
// ownedHandle needs the full type.
PropertyNode::Child::Child() = default;
PropertyNode::Child::Child(Child&&) noexcept = default;
PropertyNode::Child& PropertyNode::Child::operator=(Child&&) noexcept = default;
PropertyNode::Child::~Child() = default;

PropertyNode::PropertyNode() = default;
PropertyNode::~PropertyNode() = default;

PropertyNode* PropertyNode::FindChild(std::string_view name) const
{
    const auto it = children.find(name);
    return it == children.end() ? nullptr : it->second.node;
}

void PropertyNode::InsertByPath(PropertyNode& root, std::string_view name,
                                std::unique_ptr<Kiv::RiveProperty> reference)
{
    const std::vector<std::string> components = SplitPath(name);
    PropertyNode* node = &root;
    // Stops before the last component, so "hp" skips the loop and lands directly under the root.
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
    {
        node = node->FindChild(components[i]);
        if (node == nullptr)
        {
            return;
        }
    }
    const std::string& key = components.back();
    if (PropertyNode* existing = node->FindChild(key))
    {
        existing->object = std::move(reference);
        return;
    }
    Child child;
    child.ownedNode = std::make_unique<PropertyNode>();
    child.ownedNode->object = std::move(reference);
    // The raw pointer stays valid when the child is moved into the map, because the node itself
    // lives on the heap.
    child.node = child.ownedNode.get();
    node->children.emplace(key, std::move(child));
}
