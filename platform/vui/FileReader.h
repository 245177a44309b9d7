#pragma once
// The interface file format, version 1: one JSON object.
//
//   "format": "vui", "version": 1
//   "enums":      [{"name", "values": [value names]}]
//   "viewModels": [{"name", "properties": [{"name", "kind", "value"?, ...}]}]
//       kinds: "boolean", "number", "string", "color" ("#RRGGBB[AA]"), "enum" (with "enum": its name;
//       "value" a value name or index), "trigger" (no value), "image" ("value": an image name),
//       "viewModel" (with "viewModel": its name and optional "values": {property: starting value}),
//       "list" (with "viewModel": the item view model and "items": [{property: value}]).
//   "images":     [{"name", "png": base64 PNG}]
//   "artboards":  [{"name", "width", "height", "clip"?, "viewModel"?, "nodes", "bindings"?, "timelines"?,
//                   "rules"?}]
//   "defaultArtboard": an artboard's name (else the first artboard is the default)
//
// Nodes: {"type": "group" | "rect" | "ellipse" | "path" | "text" | "image", "name"?, "x", "y", "rotation"
// (degrees), "scaleX", "scaleY", "opacity", "visible", "hitTest", "followPointer", "fill", "stroke",
// "strokeWidth"}; rect: "width", "height", "radius"; ellipse: "width", "height" (the box it fills, from
// the node's origin); path: "data" (SVG path data: M L H V C Q Z); text: "text", "font", "size", "bold",
// "align" ("left" | "center" | "right"), "width" (wrapping and alignment width, 0 for none); image:
// "image", "width", "height"; group: "children".
// Bindings: {"node", "attribute", "property", "scale"?, "offset"?, "equals"?, "invert"?, "prefix"?,
// "suffix"?, "decimals"?}.
// Timelines: {"name", "duration", "loop"?, "autoplay"?, "tracks": [{"node", "attribute", "keys":
// [{"time", "value", "ease"?: "linear" | "hold" | "easeIn" | "easeOut" | "easeInOut"}]}],
// "events": [{"time", "actions"}]}.
// Rules: {"on": {"pointerDown" | "pointerUp" | "pointerEnter" | "pointerExit": node} or {"change" |
// "trigger": property} or {"after": seconds}, "if"?: [{"property", "equals" | "notEquals": value}],
// "do": actions}. Actions: {"set": property, "value"}, {"fire": trigger}, {"toggle": boolean},
// {"play": timeline}.
// Property paths name properties through nested view models with "/" ("hud/counters/total").
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vui/File.h"
#include "platform/vui/ReadContext.h"

namespace Kiv::Vui
{
class FileReader
{
public:
    explicit FileReader(std::string_view fileName) : context(fileName) { contents.name = fileName; }

    // Raises ImportError naming the first problem.
    File::Contents Read(const std::uint8_t* data, std::size_t size);

private:
    using Value = rapidjson::Value;

    struct ResolvedProperty
    {
        PropertyKind kind = PropertyKind::Number;
        std::int32_t enumIndex = -1;
    };

    // Document level (FileReader.cpp).
    void ReadEnums(const Value* enums);
    void ReadViewModels(const Value* viewModels);
    void ReadProperty(const Value& value, PropertyDefinition& property);
    std::vector<PropertyOverride> ReadOverrides(const Value& values, std::int32_t viewModel);
    void CheckViewModelGraph();
    void ReadImages(const Value* images);
    void ReadArtboard(const Value& value, ArtboardDefinition& artboard);
    std::int32_t FindViewModel(std::string_view name) const;
    std::int32_t FindEnum(std::string_view name) const;

    // Values of a kind (BehaviourReader.cpp).
    ScalarValue ReadValue(const Value& value, PropertyKind kind, std::int32_t enumIndex);
    ResolvedProperty ResolvePath(const ArtboardDefinition& artboard, std::string_view path);

    // Nodes (NodeReader.cpp).
    void ReadNode(const Value& value, ArtboardDefinition& artboard, std::int32_t parent, std::size_t depth);
    std::uint32_t FindNode(const ArtboardDefinition& artboard, std::string_view name);
    Attribute ReadAttribute(const Value& value, const NodeDefinition& node);
    // The "node" and "attribute" members of a binding or a track.
    void ReadTarget(const Value& object, const ArtboardDefinition& artboard, std::uint32_t& node,
                    Attribute& attribute);

    // Bindings, timelines and rules (BehaviourReader.cpp).
    void ReadBinding(const Value& value, ArtboardDefinition& artboard);
    void ReadTimeline(const Value& value, const ArtboardDefinition& artboard, TimelineDefinition& timeline);
    void ReadRule(const Value& value, const ArtboardDefinition& artboard, RuleDefinition& rule);
    void ReadActions(const Value& value, const ArtboardDefinition& artboard,
                     std::vector<ActionDefinition>& out);
    void ReadCondition(const Value& value, const ArtboardDefinition& artboard,
                       ConditionDefinition& condition);

    ReadContext context;
    File::Contents contents;
};
}  // namespace Kiv::Vui
