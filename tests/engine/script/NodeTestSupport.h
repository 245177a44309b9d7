#pragma once
// Helpers for the node-library tests: nodes made by registered name, pin values set and read by type.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "ScriptTestNodes.h"
#include "engine/script/ScriptTypeRegistry.h"

namespace ScriptTest
{
struct NodeFixture : GraphFixture
{
    ScriptGraphNode& Make(std::string_view registeredName)
    {
        const ScriptTypeInfo* type = ScriptTypeRegistry::Get().FindTypeByName(registeredName);
        if (type == nullptr)
        {
            throw std::runtime_error("unregistered node " + std::string(registeredName));
        }
        ScriptGraphNode* node = editor.CreateNode(type->type);
        if (node == nullptr)
        {
            throw std::runtime_error("graph refused " + std::string(registeredName));
        }
        return *node;
    }
    // Gives a wildcard pin its type through the editor, as a graph file does.
    template <typename T>
    bool Type(ScriptGraphNode& node, std::string_view pin)
    {
        return editor.SetPinType(node.GetPinByName(pin).GetId(), std::type_index(typeid(T)));
    }
    template <typename T>
    static void Set(ScriptGraphNode& node, std::string_view pin, const T& value)
    {
        T* stored = node.GetPinByName(pin).GetValue().As<T>();
        if (stored == nullptr)
        {
            throw std::runtime_error("pin " + std::string(pin) + " has another type");
        }
        *stored = value;
    }
    template <typename T>
    static T Get(ScriptGraphNode& node, std::string_view pin)
    {
        const T* stored = node.GetPinByName(pin).GetValue().As<T>();
        if (stored == nullptr)
        {
            throw std::runtime_error("pin " + std::string(pin) + " has another type");
        }
        return *stored;
    }
    // Runs a pure node the way a downstream read does.
    static NodeResult RunPure(ScriptGraphNode& node)
    {
        NodeResult result;
        node.Execute(result, 0, false);
        return result;
    }
};
}  // namespace ScriptTest
