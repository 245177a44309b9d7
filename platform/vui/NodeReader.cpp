/*
 * Reads the node tree of an artboard into one flat vector, and resolves the node and attribute
 * names by which other parts of an interface file point at those nodes. ReadNode stores a node
 * before its children, so each subtree is a contiguous run of indexes. ReadTarget looks a name up
 * with FindNode and then has ReadAttribute check the attribute against that node's type, so the
 * nodes concerned must have been read beforehand. The code relies on context.Fail not returning:
 * nothing after a failed check guards against the bad value again.
 */
#include <algorithm>
#include <array>

#include "platform/vui/FileReader.h"
#include "platform/vui/Limits.h"

namespace Kiv::Vui
{
namespace
{
struct TypeName
{
    std::string_view name;
    NodeType type;
};
// Searched by name, so the order is free. The array size must match the number of rows, since a
// spare row would have an empty name and match an empty type.
constexpr std::array<TypeName, 6> TypeNames = {{
    {"group", NodeType::Group},
    {"rect", NodeType::Rectangle},
    {"ellipse", NodeType::Ellipse},
    {"path", NodeType::Path},
    {"text", NodeType::Text},
    {"image", NodeType::Image},
}};

struct AttributeName
{
    std::string_view name;
    Attribute attribute;
};
// The attributes that a target may name. Members missing here, such as "font", "size" or
// "hitTest", can be set in a node but not targeted.
constexpr std::array<AttributeName, 15> AttributeNames = {{
    {"x", Attribute::X},
    {"y", Attribute::Y},
    {"rotation", Attribute::Rotation},
    {"scaleX", Attribute::ScaleX},
    {"scaleY", Attribute::ScaleY},
    {"opacity", Attribute::Opacity},
    {"visible", Attribute::Visible},
    {"width", Attribute::Width},
    {"height", Attribute::Height},
    {"radius", Attribute::Radius},
    {"fill", Attribute::Fill},
    {"stroke", Attribute::Stroke},
    {"strokeWidth", Attribute::StrokeWidth},
    {"text", Attribute::Text},
    {"image", Attribute::Image},
}};

// Whether a node of the type has the attribute.
bool HasAttribute(NodeType type, Attribute attribute)
{
    // The default covers position, rotation, scale, opacity and visibility, which suit each node
    // type. A new attribute without a case of its own would therefore be accepted on all nodes.
    switch (attribute)
    {
        case Attribute::Width:
        case Attribute::Height:
            // A text node has a width but no height.
            return type == NodeType::Rectangle || type == NodeType::Ellipse || type == NodeType::Image ||
                   (type == NodeType::Text && attribute == Attribute::Width);
        case Attribute::Radius:
            return type == NodeType::Rectangle;
        case Attribute::Fill:
            return type == NodeType::Rectangle || type == NodeType::Ellipse || type == NodeType::Path ||
                   type == NodeType::Text;
        case Attribute::Stroke:
        case Attribute::StrokeWidth:
            return type == NodeType::Rectangle || type == NodeType::Ellipse || type == NodeType::Path;
        case Attribute::Text:
            return type == NodeType::Text;
        case Attribute::Image:
            return type == NodeType::Image;
        default:
            return true;
    }
}
}  // namespace

// Appends the node and then, by recursion, its descendants. The parent is an index into
// artboard.nodes, not a pointer, because the vector reallocates as it grows.
void FileReader::ReadNode(const Value& value, ArtboardDefinition& artboard, std::int32_t parent,
                          std::size_t depth)
{
    // Tested before anything else, so the recursion stays bounded: depth 32 still passes and 33
    // fails.
    if (depth > Limits::MaxNodeDepth)
    {
        context.Fail("groups nested deeper than " + std::to_string(Limits::MaxNodeDepth) + " levels");
    }
    // Counts the nodes of the whole artboard, not of one group. With 20000 stored, the next one is
    // refused.
    if (artboard.nodes.size() >= Limits::MaxNodesPerArtboard)
    {
        context.Fail("more than " + std::to_string(Limits::MaxNodesPerArtboard) + " nodes in one artboard");
    }
    if (!value.IsObject())
    {
        context.Fail("must be an object");
    }
    const std::string typeName = context.RequiredString(value, "type", Limits::MaxNameBytes);
    const auto type = std::find_if(TypeNames.begin(), TypeNames.end(),
                                   [&](const TypeName& t) { return t.name == typeName; });
    if (type == TypeNames.end())
    {
        ReadContext::Scope scope(context, "type");
        context.Fail("unknown node type \"" + typeName + "\"");
    }
    NodeDefinition node;
    node.type = type->type;
    node.parent = parent;
    // Most reads further down run for all types, so within this function these lists are what ties
    // a member to its types: "radius" is listed for rect alone and "children" for group alone. A
    // new member needs both an entry here and a read below.
    switch (node.type)
    {
        case NodeType::Group:
            context.ExpectObject(value, {"type", "name", "x", "y", "rotation", "scaleX", "scaleY", "opacity",
                                         "visible", "hitTest", "followPointer", "children"});
            break;
        case NodeType::Rectangle:
            context.ExpectObject(value, {"type", "name", "x", "y", "rotation", "scaleX", "scaleY", "opacity",
                                         "visible", "hitTest", "followPointer", "fill", "stroke",
                                         "strokeWidth", "width", "height", "radius"});
            break;
        case NodeType::Ellipse:
            context.ExpectObject(
                value, {"type", "name", "x", "y", "rotation", "scaleX", "scaleY", "opacity", "visible",
                        "hitTest", "followPointer", "fill", "stroke", "strokeWidth", "width", "height"});
            break;
        case NodeType::Path:
            context.ExpectObject(
                value, {"type", "name", "x", "y", "rotation", "scaleX", "scaleY", "opacity", "visible",
                        "hitTest", "followPointer", "fill", "stroke", "strokeWidth", "data"});
            break;
        case NodeType::Text:
            context.ExpectObject(value, {"type", "name", "x", "y", "rotation", "scaleX", "scaleY", "opacity",
                                         "visible", "hitTest", "followPointer", "fill", "text", "font",
                                         "size", "bold", "align", "width"});
            break;
        case NodeType::Image:
            context.ExpectObject(value, {"type", "name", "x", "y", "rotation", "scaleX", "scaleY", "opacity",
                                         "visible", "hitTest", "followPointer", "image", "width", "height"});
            break;
    }
    node.name = context.OptionalString(value, "name", "", Limits::MaxNameBytes);
    // Any number of nodes may go unnamed. A parent is stored before its children are read, so a
    // name is compared with all earlier nodes of the artboard, not just with siblings.
    if (!node.name.empty())
    {
        for (const NodeDefinition& other : artboard.nodes)
        {
            if (other.name == node.name)
            {
                ReadContext::Scope scope(context, "name");
                context.Fail("a second node named \"" + node.name + "\"");
            }
        }
    }
    constexpr double Big = Limits::MaxCoordinate;
    // Refers into the local node, so it must not be used once the node is moved into the vector.
    NodeAttributes& a = node.initial;
    a.x = context.OptionalNumber(value, "x", 0.0f, -Big, Big);
    a.y = context.OptionalNumber(value, "y", 0.0f, -Big, Big);
    a.rotation = context.OptionalNumber(value, "rotation", 0.0f, -Big, Big);
    // Scales may be negative, which mirrors the node.
    a.scaleX = context.OptionalNumber(value, "scaleX", 1.0f, -Big, Big);
    a.scaleY = context.OptionalNumber(value, "scaleY", 1.0f, -Big, Big);
    a.opacity = context.OptionalNumber(value, "opacity", 1.0f, 0.0, 1.0);
    a.visible = context.OptionalBool(value, "visible", true);
    node.hitTest = context.OptionalBool(value, "hitTest", true);
    node.followPointer = context.OptionalBool(value, "followPointer", false);
    a.width = context.OptionalNumber(value, "width", 0.0f, 0.0, Big);
    a.height = context.OptionalNumber(value, "height", 0.0f, 0.0, Big);
    a.radius = context.OptionalNumber(value, "radius", 0.0f, 0.0, Big);
    a.strokeWidth = context.OptionalNumber(value, "strokeWidth", 1.0f, 0.0, Big);
    // The default depends on the type: only text gets a nonzero fill when the member is absent.
    a.fill = node.type == NodeType::Text ? 0xFF000000u : 0u;
    if (const Value* fill = ReadContext::Member(value, "fill"))
    {
        ReadContext::Scope scope(context, "fill");
        a.fill = context.AsColor(*fill);
    }
    if (const Value* stroke = ReadContext::Member(value, "stroke"))
    {
        ReadContext::Scope scope(context, "stroke");
        a.stroke = context.AsColor(*stroke);
    }
    if (node.type == NodeType::Path)
    {
        // The length limit is that of a whole file, so in practice the command count is what
        // bounds a path.
        const std::string data = context.RequiredString(value, "data", Limits::MaxFileBytes);
        std::string error;
        if (!ParsePathData(data, Limits::MaxPathCommands, node.path, error))
        {
            // The parser's message already holds the offset within the text; the scope is opened
            // only to report it under "data".
            ReadContext::Scope scope(context, "data");
            context.Fail(error);
        }
    }
    if (node.type == NodeType::Text)
    {
        a.text = context.OptionalString(value, "text", "", Limits::MaxTextBytes);
        node.font = context.OptionalString(value, "font", "DejaVu Sans", Limits::MaxNameBytes);
        node.fontSize = context.OptionalNumber(value, "size", 16.0f, 1.0, 1000.0);
        node.bold = context.OptionalBool(value, "bold", false);
        const std::string align = context.OptionalString(value, "align", "left", Limits::MaxNameBytes);
        if (align == "left")
        {
            node.align = TextAlign::Left;
        }
        else if (align == "center")
        {
            node.align = TextAlign::Center;
        }
        else if (align == "right")
        {
            node.align = TextAlign::Right;
        }
        else
        {
            ReadContext::Scope scope(context, "align");
            context.Fail("must be \"left\", \"center\" or \"right\"");
        }
    }
    if (node.type == NodeType::Image)
    {
        const std::string image = context.RequiredString(value, "image", Limits::MaxNameBytes);
        // The image is stored as its position in contents.imageNames, so the names must be
        // complete before nodes are read and must keep their order afterwards.
        const auto it = std::find(contents.imageNames.begin(), contents.imageNames.end(), image);
        if (it == contents.imageNames.end())
        {
            ReadContext::Scope scope(context, "image");
            context.Fail("no image is named \"" + image + "\"");
        }
        a.image = static_cast<std::int32_t>(it - contents.imageNames.begin());
    }

    // Taken before the push, the size is the index this node is about to get.
    const auto index = static_cast<std::int32_t>(artboard.nodes.size());
    artboard.nodes.push_back(std::move(node));
    if (const Value* children = context.OptionalArray(value, "children", Limits::MaxNodesPerArtboard))
    {
        ReadContext::Scope scope(context, "children");
        for (rapidjson::SizeType i = 0; i < children->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            // The recursive calls may reallocate artboard.nodes, so no reference to this node is
            // held across them, only its index.
            ReadNode((*children)[i], artboard, index, depth + 1);
        }
    }
    // One past the last descendant. A group at index 3 with two leaves at 4 and 5 gets 6, and the
    // leaf at 4 gets 5. A loop can jump to this index to skip the subtree.
    artboard.nodes[static_cast<std::size_t>(index)].subtreeEnd =
        static_cast<std::uint32_t>(artboard.nodes.size());
}

std::uint32_t FileReader::FindNode(const ArtboardDefinition& artboard, std::string_view name)
{
    for (std::size_t i = 0; i < artboard.nodes.size(); ++i)
    {
        // Without the test for an empty name, an empty reference would match the first unnamed
        // node.
        if (!name.empty() && artboard.nodes[i].name == name)
        {
            return static_cast<std::uint32_t>(i);
        }
    }
    context.Fail("no node is named \"" + std::string(name) + "\"");
}

// The node is resolved first because the attribute is judged by that node's type.
void FileReader::ReadTarget(const Value& object, const ArtboardDefinition& artboard, std::uint32_t& node,
                            Attribute& attribute)
{
    const std::string name = context.RequiredString(object, "node", Limits::MaxNameBytes);
    {
        // The inner block closes this scope before the one for "attribute" opens, so the two do
        // not nest.
        ReadContext::Scope scope(context, "node");
        node = FindNode(artboard, name);
    }
    ReadContext::Scope scope(context, "attribute");
    const Value* value = ReadContext::Member(object, "attribute");
    if (value == nullptr)
    {
        context.Fail("is missing");
    }
    attribute = ReadAttribute(*value, artboard.nodes[node]);
}

// Tells two mistakes apart: a name that no node type knows, and a known one that this node lacks,
// such as "radius" on a text node.
Attribute FileReader::ReadAttribute(const Value& value, const NodeDefinition& node)
{
    const std::string name = context.AsString(value, Limits::MaxNameBytes);
    const auto it = std::find_if(AttributeNames.begin(), AttributeNames.end(),
                                 [&](const AttributeName& a) { return a.name == name; });
    if (it == AttributeNames.end())
    {
        context.Fail("unknown attribute \"" + name + "\"");
    }
    if (!HasAttribute(node.type, it->attribute))
    {
        context.Fail("node \"" + node.name + "\" has no attribute \"" + name + "\"");
    }
    return it->attribute;
}
}  // namespace Kiv::Vui
