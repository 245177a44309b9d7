#include "game/gameplay/ai/bt/BehaviourTreeFile.h"

#include <cstdint>
#include <deque>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "game/gameplay/ai/bt/BT_Composite_Node.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"
#include "game/gameplay/ai/bt/BehaviourTreeFactory.h"

namespace
{
using Json = nlohmann::json;

// Trees are a handful of levels deep; deeper files are refused before anything is built from them.
constexpr int MaxNestingDepth = 32;
constexpr std::int32_t NoNumber = -1;

// A node number as the reader converts it: decimals truncated toward zero, true and false as 1 and 0,
// and the reader's type error for anything else. Values outside the int32 range name no node.
std::int32_t ReadNumber(const Json& value)
{
    constexpr double Low = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double High = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (value.is_number_float())
    {
        const double number = value.get<double>();
        return number > Low - 1.0 && number < High + 1.0 ? static_cast<std::int32_t>(number) : NoNumber;
    }
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(High) ? static_cast<std::int32_t>(number) : NoNumber;
    }
    if (value.is_number_integer())
    {
        const auto number = value.get<std::int64_t>();
        return number >= Low && number <= High ? static_cast<std::int32_t>(number) : NoNumber;
    }
    return value.get<std::int32_t>();
}

// The node type of a name, matched exactly; -1 for a name outside the table.
std::int32_t FindNodeType(const std::string& name)
{
    for (std::size_t i = 0; i < BT_NodeNames.size(); ++i)
    {
        if (BT_NodeNames[i] == name)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool Names(std::int32_t number, std::size_t count)
{
    return number >= 0 && static_cast<std::size_t>(number) < count;
}
}  // namespace

void LoadBehaviourTreeFile(const std::string& path, BehaviourTree* tree, std::vector<std::string>* skipped)
{
    const auto skip = [skipped](std::string what)
    {
        if (skipped != nullptr)
        {
            skipped->push_back(std::move(what));
        }
    };
    // A file that is not read (missing, or refused and named by the content reader) reads as an empty one.
    std::string text;
    Kiv::ContentFile::Read(path, Kiv::ContentBounds::Description, text);
    bool tooDeep = false;
    const Json document = Json::parse(text.begin(), text.end(),
                                      [&tooDeep](int depth, Json::parse_event_t, Json&)
                                      {
                                          tooDeep = tooDeep || depth > MaxNestingDepth;
                                          return !tooDeep;
                                      });
    if (tooDeep)
    {
        throw std::runtime_error("behaviour tree file nested too deeply");
    }

    std::vector<const Json*> elements;
    std::int32_t rootNumber = 0;
    for (const Json& element : document)
    {
        elements.push_back(&element);
        if (element.is_object() && element.contains("Root") && element.contains("Number"))
        {
            rootNumber = ReadNumber(element["Number"]);
        }
    }

    std::vector<std::shared_ptr<BT_Node>> nodes(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        const Json& element = *elements[i];
        if (!element.is_object() || !element.contains("Name"))
        {
            std::cout << "Error no name on node. Node will be skipped. \n";
            skip("node " + std::to_string(i) + " has no name");
            continue;
        }
        const std::string name = element["Name"].get<std::string>();
        const std::int32_t type = FindNodeType(name);
        if (type < 0)
        {
            std::cout << "Error: Unhandled node name\n";
            skip("node " + std::to_string(i) + " names the unknown node \"" + name + "\"");
            continue;
        }
        nodes[i] = CreateBehaviourTreeNode(static_cast<BT_NodeType>(type), tree);
    }

    std::shared_ptr<BT_Node> root = Names(rootNumber, nodes.size()) ? nodes[rootNumber] : nullptr;
    // Breadth first from the root; a node joins the tree once, so a file that lists a node twice or leads
    // back to an ancestor still gives a tree that ticks and releases cleanly.
    std::vector<char> linked(nodes.size(), 0);
    std::deque<std::int32_t> queue;
    if (root)
    {
        linked[rootNumber] = 1;
        queue.push_back(rootNumber);
    }
    while (!queue.empty())
    {
        const std::int32_t number = queue.front();
        queue.pop_front();
        const std::shared_ptr<BT_Node>& node = nodes[number];
        const Json& element = *elements[number];
        if (!node->isComposite || !element.contains("Children"))
        {
            continue;
        }
        auto& children = static_cast<BT_Composite_Node&>(*node).children;
        for (const Json& value : element["Children"])
        {
            const std::int32_t child = ReadNumber(value);
            if (!Names(child, nodes.size()) || !nodes[child] || linked[child] != 0)
            {
                continue;
            }
            linked[child] = 1;
            children.push_back(nodes[child]);
            queue.push_back(child);
        }
    }
    tree->root = std::move(root);
}
