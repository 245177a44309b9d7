#pragma once
// What an interface file defines, as the reader leaves it: immutable after import and shared by every
// instance made from the file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vui/PathData.h"
#include "platform/vui/PropertyKind.h"

namespace Kiv::Vui
{
// A value of one of the simple kinds (boolean, number, enum, string, colour, image name).
struct ScalarValue
{
    PropertyKind kind = PropertyKind::Number;
    bool boolean = false;
    float number = 0.0f;
    std::uint32_t index = 0;  // enum value index
    std::uint32_t color = 0;  // ARGB
    std::string text;         // string, image name

    bool operator==(const ScalarValue&) const = default;
};

struct EnumDefinition
{
    std::string name;
    std::vector<std::string> values;
};

// The starting value of one property of a nested instance or a list item.
struct PropertyOverride
{
    std::uint32_t property = 0;
    ScalarValue value;
};

struct PropertyDefinition
{
    std::string name;
    PropertyKind kind = PropertyKind::Number;
    ScalarValue initial;                               // simple kinds
    std::int32_t enumIndex = -1;                       // enum: the file's enum
    std::int32_t viewModel = -1;                       // nested view model, list item view model
    std::vector<PropertyOverride> overrides;           // nested view model: its starting values
    std::vector<std::vector<PropertyOverride>> items;  // list: one entry per item
};

struct ViewModelDefinition
{
    std::string name;
    std::vector<PropertyDefinition> properties;
};

enum class NodeType : std::uint8_t
{
    Group,
    Rectangle,
    Ellipse,
    Path,
    Text,
    Image,
};

enum class TextAlign : std::uint8_t
{
    Left,
    Center,
    Right,
};

// Node attributes that bindings and timelines drive.
enum class Attribute : std::uint8_t
{
    X,
    Y,
    Rotation,
    ScaleX,
    ScaleY,
    Opacity,
    Visible,
    Width,
    Height,
    Radius,
    Fill,
    Stroke,
    StrokeWidth,
    Text,
    Image,
};

// The values an instance may change while it runs.
struct NodeAttributes
{
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;  // degrees, clockwise on screen
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float opacity = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    float radius = 0.0f;
    float strokeWidth = 1.0f;
    bool visible = true;
    std::uint32_t fill = 0;    // ARGB; alpha 0 draws no fill
    std::uint32_t stroke = 0;  // ARGB; alpha 0 draws no stroke
    std::string text;
    std::int32_t image = -1;  // index into the file's images
};

// Nodes are stored in drawing order (a parent before its children); a node's subtree is the index range
// [its index, subtreeEnd).
struct NodeDefinition
{
    NodeType type = NodeType::Group;
    std::string name;
    std::int32_t parent = -1;
    std::uint32_t subtreeEnd = 0;
    NodeAttributes initial;
    bool hitTest = true;         // pointer events may land on it (and its subtree)
    bool followPointer = false;  // x and y follow the pointer, in artboard units
    std::string font;            // text: font family
    float fontSize = 16.0f;      // text: pixels
    bool bold = false;
    TextAlign align = TextAlign::Left;
    std::vector<PathCommand> path;
};

struct BindingDefinition
{
    std::uint32_t node = 0;
    Attribute attribute = Attribute::X;
    std::string path;
    PropertyKind kind = PropertyKind::Number;  // kind of the bound property
    // Number to number attribute: value * scale + offset.
    float scale = 1.0f;
    float offset = 0.0f;
    // To the visible attribute: property == equals (or its boolean value when absent), inverted on request.
    bool hasEquals = false;
    ScalarValue equals;
    bool invert = false;
    // To text: prefix + value + suffix; numbers with a fixed count of decimals.
    std::string prefix;
    std::string suffix;
    std::int32_t decimals = 0;
};

enum class Interpolation : std::uint8_t
{
    Linear,
    Hold,
    EaseIn,
    EaseOut,
    EaseInOut,
};

// A key of a track; its interpolation shapes the stretch from the previous key to this one.
struct KeyFrame
{
    float time = 0.0f;
    float value = 0.0f;
    std::uint32_t color = 0;
    Interpolation interpolation = Interpolation::Linear;
};

struct TrackDefinition
{
    std::uint32_t node = 0;
    Attribute attribute = Attribute::X;
    std::vector<KeyFrame> keys;  // ascending times
};

enum class ActionKind : std::uint8_t
{
    Set,
    Fire,
    Toggle,
    Play,
};

struct ActionDefinition
{
    ActionKind kind = ActionKind::Set;
    std::string path;            // property actions
    ScalarValue value;           // set
    std::uint32_t timeline = 0;  // play
};

struct TimedActions
{
    float time = 0.0f;
    std::vector<ActionDefinition> actions;
};

struct TimelineDefinition
{
    std::string name;
    float duration = 1.0f;  // seconds, above 0
    bool loop = false;
    bool autoplay = false;
    std::vector<TrackDefinition> tracks;
    std::vector<TimedActions> events;  // ascending times
};

enum class RuleTrigger : std::uint8_t
{
    PointerDown,
    PointerUp,
    PointerEnter,
    PointerExit,
    Change,  // a property changed or a trigger fired
    After,   // once, when the scene has run for `delay` seconds
};

struct ConditionDefinition
{
    std::string path;
    bool negate = false;
    ScalarValue value;
};

struct RuleDefinition
{
    RuleTrigger trigger = RuleTrigger::Change;
    std::uint32_t node = 0;  // pointer rules
    std::string path;        // change rules
    float delay = 0.0f;      // after rules
    std::vector<ConditionDefinition> conditions;
    std::vector<ActionDefinition> actions;
};

struct ArtboardDefinition
{
    std::string name;
    float width = 0.0f;
    float height = 0.0f;
    bool clip = true;
    std::int32_t viewModel = -1;
    std::vector<NodeDefinition> nodes;
    std::vector<BindingDefinition> bindings;
    std::vector<TimelineDefinition> timelines;
    std::vector<RuleDefinition> rules;
};
}  // namespace Kiv::Vui
