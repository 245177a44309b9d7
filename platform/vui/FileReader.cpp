/*
 * Turns the bytes of a JSON interface file into the contents a scene is built from, and raises an
 * error at the first problem. Read parses the text, then fills one shared contents member in a
 * fixed order: images, enums, view models, artboards. Names are turned into vector indices as soon
 * as they are met, so each stage can look up only what an earlier stage or an earlier pass has
 * stored. Scope objects live as long as the block that handles one key or array entry, so that a
 * failure can name its place. Code after a Fail call relies on that call not returning.
 */
#include "platform/vui/FileReader.h"

#include <rapidjson/error/en.h>

#include <algorithm>

#include "platform/vui/ImageAsset.h"
#include "platform/vui/Limits.h"

namespace Kiv::Vui
{
namespace
{
// Read compares the file's "format" and "version" members with these two constants; its error
// texts spell the values out again, so a change here has to be made there too.
constexpr std::string_view FormatName = "vui";
constexpr int FormatVersion = 1;

struct KindName
{
    std::string_view name;
    PropertyKind kind;
};
// Used in both directions: ReadProperty searches it by name to get a kind, and PropertyKindName
// searches it by kind to get a name. A kind missing from the table could not be written in a file
// and would be shown as "unknown".
constexpr KindName KindNames[] = {
    {"boolean", PropertyKind::Boolean}, {"number", PropertyKind::Number},
    {"enum", PropertyKind::Enum},       {"string", PropertyKind::String},
    {"trigger", PropertyKind::Trigger}, {"viewModel", PropertyKind::ViewModel},
    {"image", PropertyKind::Image},     {"color", PropertyKind::Color},
    {"list", PropertyKind::List},
};
}  // namespace

// Linear search over the table. The returned view points at a string literal, so it stays valid
// for the whole run of the program.
std::string_view PropertyKindName(PropertyKind kind)
{
    for (const KindName& entry : KindNames)
    {
        if (entry.kind == kind)
        {
            return entry.name;
        }
    }
    return "unknown";
}

// A reader serves for one call, because the result is moved out of it at the end. The order of the
// stages matters: each looks up names that the stages before it have stored.
File::Contents FileReader::Read(const std::uint8_t* data, std::size_t size)
{
    // Checked before parsing, so an oversized input costs no parse time or memory.
    if (size > Limits::MaxFileBytes)
    {
        context.Fail("larger than " + std::to_string(Limits::MaxFileBytes) + " bytes");
    }
    // Owns every JSON value the helpers receive by pointer or reference. They copy what they keep,
    // since the document is gone when Read returns.
    rapidjson::Document document;
    // The iterative parser keeps its stack on the heap, so deep nesting cannot overflow ours.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(
        reinterpret_cast<const char*>(data), size);
    // The encoding flag makes malformed UTF-8 a parse error as well, so it is reported here with
    // its byte offset and does not reach the names and texts read below.
    if (document.HasParseError())
    {
        context.Fail(std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                     " at byte " + std::to_string(document.GetErrorOffset()));
    }
    context.ExpectObject(
        document, {"format", "version", "enums", "viewModels", "images", "artboards", "defaultArtboard"});
    if (context.RequiredString(document, "format", Limits::MaxNameBytes) != FormatName)
    {
        ReadContext::Scope scope(context, "format");
        context.Fail("must be \"vui\"");
    }
    // The number 1 is exact as a float, so comparing for equality is sound. The upper bound of
    // 1.0e9 keeps the cast to long long in the message within range.
    const float version = context.RequiredNumber(document, "version", 0, 1.0e9);
    if (version != static_cast<float>(FormatVersion))
    {
        ReadContext::Scope scope(context, "version");
        context.Fail("version " + std::to_string(static_cast<long long>(version)) +
                     " is not supported (1 is)");
    }

    // Images and enums first: view-model values name them.
    ReadImages(context.OptionalArray(document, "images", Limits::MaxImages));
    ReadEnums(context.OptionalArray(document, "enums", Limits::MaxEnums));
    // Must come before the artboards, which look up their view model by name and whose bindings
    // and rules name its properties.
    ReadViewModels(context.OptionalArray(document, "viewModels", Limits::MaxViewModels));

    const Value* artboards = context.OptionalArray(document, "artboards", Limits::MaxArtboards);
    if (artboards != nullptr)
    {
        ReadContext::Scope scope(context, "artboards");
        // Sized once before the loop, so the reference handed to ReadArtboard stays valid and
        // ReadArtboard can walk the whole vector to look for a repeated name.
        contents.artboards.resize(artboards->Size());
        for (rapidjson::SizeType i = 0; i < artboards->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            ReadArtboard((*artboards)[i], contents.artboards[i]);
        }
    }
    // -1 stands for a file without artboards; otherwise the first one is the default until a name
    // says otherwise.
    contents.defaultArtboard = contents.artboards.empty() ? -1 : 0;
    if (ReadContext::Member(document, "defaultArtboard") != nullptr)
    {
        // The name is looked up after all artboards are read. In a file without artboards the
        // search finds nothing, so giving a default there is an error.
        const std::string name = context.RequiredString(document, "defaultArtboard", Limits::MaxNameBytes);
        const auto it = std::find_if(contents.artboards.begin(), contents.artboards.end(),
                                     [&](const ArtboardDefinition& a) { return a.name == name; });
        if (it == contents.artboards.end())
        {
            ReadContext::Scope scope(context, "defaultArtboard");
            context.Fail("no artboard is named \"" + name + "\"");
        }
        contents.defaultArtboard = static_cast<std::int32_t>(it - contents.artboards.begin());
    }
    // contents is a member, not a local variable, so a plain return would copy it with its images
    // and nodes; the explicit move avoids that and leaves the reader's own copy spent.
    return std::move(contents);
}

// Keeps the order of the JSON array: the position of an enum is the index that properties store as
// enumIndex.
void FileReader::ReadEnums(const Value* enums)
{
    if (enums == nullptr)
    {
        return;
    }
    ReadContext::Scope scope(context, "enums");
    for (rapidjson::SizeType i = 0; i < enums->Size(); ++i)
    {
        ReadContext::Scope item(context, i);
        const Value& value = (*enums)[i];
        context.ExpectObject(value, {"name", "values"});
        EnumDefinition definition;
        definition.name = context.RequiredString(value, "name", Limits::MaxNameBytes);
        // The new enum is appended at the end of the loop body, so this search sees just the enums
        // before it and cannot match itself.
        if (FindEnum(definition.name) >= 0)
        {
            context.Fail("a second enum named \"" + definition.name + "\"");
        }
        const Value* values = context.OptionalArray(value, "values", Limits::MaxEnumValues);
        ReadContext::Scope valuesScope(context, "values");
        // An enum property without a "value" keeps index 0, so there has to be a first value for
        // that index to name.
        if (values == nullptr || values->Empty())
        {
            context.Fail("an enum needs at least one value");
        }
        for (rapidjson::SizeType v = 0; v < values->Size(); ++v)
        {
            ReadContext::Scope entry(context, v);
            definition.values.push_back(context.AsString((*values)[v], Limits::MaxNameBytes));
        }
        contents.enums.push_back(std::move(definition));
    }
}

// Returns the position of the name, or -1 when there is none. Callers test the sign before they
// use the result as an index.
std::int32_t FileReader::FindEnum(std::string_view name) const
{
    for (std::size_t i = 0; i < contents.enums.size(); ++i)
    {
        if (contents.enums[i].name == name)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Same contract as FindEnum. While ReadViewModels is still collecting names, the entries it has
// not reached hold empty names.
std::int32_t FileReader::FindViewModel(std::string_view name) const
{
    for (std::size_t i = 0; i < contents.viewModels.size(); ++i)
    {
        if (contents.viewModels[i].name == name)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Works in three passes over the same array: names, then properties, then the starting values of
// nested instances and list items. A list in the first view model can thus hold items of the third
// and set properties of it. The graph check runs last, as it needs the finished result.
void FileReader::ReadViewModels(const Value* viewModels)
{
    if (viewModels == nullptr)
    {
        return;
    }
    ReadContext::Scope scope(context, "viewModels");
    // Names first, so properties may refer to view models defined further down.
    contents.viewModels.resize(viewModels->Size());
    for (rapidjson::SizeType i = 0; i < viewModels->Size(); ++i)
    {
        ReadContext::Scope item(context, i);
        const Value& value = (*viewModels)[i];
        context.ExpectObject(value, {"name", "properties"});
        std::string name = context.RequiredString(value, "name", Limits::MaxNameBytes);
        // Tested before the name is stored in its slot; the other way round, each view model would
        // find itself and be refused.
        if (FindViewModel(name) >= 0)
        {
            context.Fail("a second view model named \"" + name + "\"");
        }
        contents.viewModels[i].name = std::move(name);
    }
    for (rapidjson::SizeType i = 0; i < viewModels->Size(); ++i)
    {
        ReadContext::Scope item(context, i);
        const Value* properties =
            context.OptionalArray((*viewModels)[i], "properties", Limits::MaxPropertiesPerViewModel);
        if (properties == nullptr)
        {
            continue;
        }
        ReadContext::Scope propertiesScope(context, "properties");
        // The vector of view models is not resized after the name pass, so this reference stays
        // valid while ReadProperty looks up other view models in it.
        std::vector<PropertyDefinition>& out = contents.viewModels[i].properties;
        out.resize(properties->Size());
        for (rapidjson::SizeType p = 0; p < properties->Size(); ++p)
        {
            ReadContext::Scope entry(context, p);
            ReadProperty((*properties)[p], out[p]);
            // Compares with the properties already read, up to p. Names must be unique because
            // overrides find their property by name and would reach just the first of two.
            for (rapidjson::SizeType q = 0; q < p; ++q)
            {
                if (out[q].name == out[p].name)
                {
                    context.Fail("a second property named \"" + out[p].name + "\"");
                }
            }
        }
    }
    // Overrides name properties of other view models, which are all read now.
    for (rapidjson::SizeType i = 0; i < viewModels->Size(); ++i)
    {
        ReadContext::Scope item(context, i);
        const Value* properties = ReadContext::Member((*viewModels)[i], "properties");
        if (properties == nullptr)
        {
            continue;
        }
        ReadContext::Scope propertiesScope(context, "properties");
        for (rapidjson::SizeType p = 0; p < properties->Size(); ++p)
        {
            ReadContext::Scope entry(context, p);
            const Value& value = (*properties)[p];
            // Same indices as in the property pass, which gave this vector one entry for each JSON
            // entry.
            PropertyDefinition& property = contents.viewModels[i].properties[p];
            if (const Value* values = ReadContext::Member(value, "values"))
            {
                ReadContext::Scope valuesScope(context, "values");
                // property.viewModel is a valid index here: ReadProperty refuses "values" on other
                // kinds and fails when the view model's name is unknown. The same holds for
                // "items" below.
                property.overrides = ReadOverrides(*values, property.viewModel);
            }
            if (const Value* items = context.OptionalArray(value, "items", Limits::MaxListItems))
            {
                ReadContext::Scope itemsScope(context, "items");
                for (rapidjson::SizeType n = 0; n < items->Size(); ++n)
                {
                    ReadContext::Scope itemScope(context, n);
                    // One entry per item, even for an empty object: [{}, {"total": 3}] gives two
                    // items, the first without overrides. The number of entries is the length of
                    // the list.
                    property.items.push_back(ReadOverrides((*items)[n], property.viewModel));
                }
            }
        }
    }
    // Has to follow the pass above, because the size of an instance depends on how many items each
    // list was given.
    CheckViewModelGraph();
}

// Reads one property except for "values" and "items", which wait for the last pass of
// ReadViewModels. The kind is settled first, since it decides which of the other keys are required
// and which are refused.
void FileReader::ReadProperty(const Value& value, PropertyDefinition& property)
{
    context.ExpectObject(value, {"name", "kind", "value", "enum", "viewModel", "values", "items"});
    property.name = context.RequiredString(value, "name", Limits::MaxNameBytes);
    if (property.name.empty())
    {
        ReadContext::Scope scope(context, "name");
        context.Fail("must not be empty");
    }
    const std::string kind = context.RequiredString(value, "kind", Limits::MaxNameBytes);
    const auto entry = std::find_if(std::begin(KindNames), std::end(KindNames),
                                    [&](const KindName& k) { return k.name == kind; });
    if (entry == std::end(KindNames))
    {
        ReadContext::Scope scope(context, "kind");
        context.Fail("unknown kind \"" + kind + "\"");
    }
    property.kind = entry->kind;
    // True for the six kinds whose value fits a ScalarValue: boolean, number, enum, string, image
    // and colour. These alone may have a "value" key.
    const bool simple = property.kind != PropertyKind::ViewModel && property.kind != PropertyKind::List &&
                        property.kind != PropertyKind::Trigger;
    // Fails if the key is present and does nothing if it is absent, so a misplaced key is reported
    // instead of being ignored.
    const auto refuse = [&](std::string_view key)
    {
        if (ReadContext::Member(value, key) != nullptr)
        {
            ReadContext::Scope scope(context, key);
            context.Fail("does not apply to a property of kind \"" + kind + "\"");
        }
    };
    if (property.kind == PropertyKind::Enum)
    {
        const std::string enumName = context.RequiredString(value, "enum", Limits::MaxNameBytes);
        property.enumIndex = FindEnum(enumName);
        if (property.enumIndex < 0)
        {
            ReadContext::Scope scope(context, "enum");
            context.Fail("no enum is named \"" + enumName + "\"");
        }
    }
    else
    {
        refuse("enum");
    }
    // Both kinds need a view model: for a nested one it describes the instance itself, for a list
    // it describes each item.
    if (property.kind == PropertyKind::ViewModel || property.kind == PropertyKind::List)
    {
        const std::string viewModel = context.RequiredString(value, "viewModel", Limits::MaxNameBytes);
        property.viewModel = FindViewModel(viewModel);
        if (property.viewModel < 0)
        {
            ReadContext::Scope scope(context, "viewModel");
            context.Fail("no view model is named \"" + viewModel + "\"");
        }
    }
    else
    {
        refuse("viewModel");
    }
    if (property.kind != PropertyKind::ViewModel)
    {
        refuse("values");
    }
    if (property.kind != PropertyKind::List)
    {
        refuse("items");
    }
    // Set even without a "value", so that the default (false, 0 or empty text) carries the kind of
    // its property.
    property.initial.kind = property.kind;
    if (const Value* initial = ReadContext::Member(value, "value"))
    {
        // The key is known to be present here, so refuse fails for certain and ReadValue is
        // reached with simple kinds alone.
        if (!simple)
        {
            refuse("value");
        }
        ReadContext::Scope scope(context, "value");
        property.initial = ReadValue(*initial, property.kind, property.enumIndex);
    }
}

// Turns an object of property names and values into pairs of index and value. With properties
// [label, total], the object {"total": 5} gives one override with property 1 and number 5. The
// caller must pass a valid view-model index, and that view model's properties must already be
// read. Properties that are not mentioned get no entry.
std::vector<PropertyOverride> FileReader::ReadOverrides(const Value& values, std::int32_t viewModel)
{
    if (!values.IsObject())
    {
        context.Fail("must be an object");
    }
    std::vector<PropertyOverride> overrides;
    const ViewModelDefinition& definition = contents.viewModels[static_cast<std::size_t>(viewModel)];
    for (const auto& member : values.GetObject())
    {
        // Built with the explicit length, so a key with an embedded null character is compared in
        // full.
        const std::string_view name(member.name.GetString(), member.name.GetStringLength());
        // The key comes straight from the file and has passed no length check, so at most 64 bytes
        // of it go into the scope. The lookup below still uses the whole name.
        ReadContext::Scope scope(context, name.substr(0, 64));
        const auto it = std::find_if(definition.properties.begin(), definition.properties.end(),
                                     [&](const PropertyDefinition& p) { return p.name == name; });
        if (it == definition.properties.end())
        {
            context.Fail("view model \"" + definition.name + "\" has no such property");
        }
        // Overrides reach one level down: a nested view model or a list inside this one cannot be
        // set from here. Images are refused too, although a property of that kind may have a
        // "value" of its own.
        if (it->kind == PropertyKind::ViewModel || it->kind == PropertyKind::List ||
            it->kind == PropertyKind::Trigger || it->kind == PropertyKind::Image)
        {
            context.Fail("only booleans, numbers, enums, strings and colours take a starting value here");
        }
        // The distance from the first property is the index. The value is read with the kind and
        // enum of the target property, so it must fit that property's type.
        overrides.push_back(PropertyOverride{static_cast<std::uint32_t>(it - definition.properties.begin()),
                                             ReadValue(member.value, it->kind, it->enumIndex)});
    }
    return overrides;
}

// Walks the graph depth first with a stack of its own, so a long chain of view models does not
// deepen the call stack. For example, if B has 4 properties and A has a title and a list of 3 B
// items, A counts 1 for the title, 1 for the list and 4 * 3 for the items, 14 in total.
void FileReader::CheckViewModelGraph()
{
    // Instances are built by following nested and list view models: the graph must have no cycle, and an
    // instance must stay within the property bound. Sizes are worked out children first (post-order).
    const std::size_t count = contents.viewModels.size();
    // New has not been visited, Open is on the current path with its size still unknown, and Done
    // has its final entry in sizes.
    enum class Mark : std::uint8_t
    {
        New,
        Open,
        Done,
    };
    std::vector<Mark> marks(count, Mark::New);
    struct InstanceSize
    {
        std::size_t properties = 0;
        std::size_t textBytes = 0;
    };
    std::vector<InstanceSize> sizes(count);
    // A paused visit: next is the index of the property to look at when the walk comes back to
    // this view model.
    struct Frame
    {
        std::size_t viewModel;
        std::size_t next;
    };
    std::vector<Frame> stack;
    // Each view model is tried as a root, since some may not be reachable from the first. Those
    // already done through an earlier root are skipped.
    for (std::size_t root = 0; root < count; ++root)
    {
        if (marks[root] != Mark::New)
        {
            continue;
        }
        stack.push_back({root, 0});
        marks[root] = Mark::Open;
        while (!stack.empty())
        {
            // Fetched anew on each turn, because push_back and pop_back below invalidate it. After
            // a push the loop continues at once without touching the old reference.
            Frame& frame = stack.back();
            const auto& properties = contents.viewModels[frame.viewModel].properties;
            if (frame.next < properties.size())
            {
                const PropertyDefinition& property = properties[frame.next++];
                // A negative index means a property without a view model, so there is nothing to
                // descend into.
                if (property.viewModel < 0)
                {
                    continue;
                }
                const auto child = static_cast<std::size_t>(property.viewModel);
                // An Open child is still on the stack, so this property closes a cycle: A to B and
                // back to A, or A directly to itself. A list counts even when it has no items, as
                // the test looks at the view model and not at the item count.
                if (marks[child] == Mark::Open)
                {
                    ReadContext::Scope scope(context, "viewModels");
                    context.Fail("view model \"" + contents.viewModels[child].name +
                                 "\" contains itself through \"" + contents.viewModels[frame.viewModel].name +
                                 "." + property.name + "\"");
                }
                // A child that is Done is not visited again, so a view model shared by several
                // parents is measured once.
                if (marks[child] == Mark::New)
                {
                    marks[child] = Mark::Open;
                    stack.push_back({child, 0});
                }
                continue;
            }
            // Properties and the bytes of their starting texts, each capped on the way up (no overflow).
            InstanceSize size;
            // Reached when each property has been stepped over, so all nested view models are Done
            // and their sizes can be read.
            for (const PropertyDefinition& property : properties)
            {
                size.properties += 1;
                size.textBytes += property.initial.text.size();
                if (property.viewModel >= 0)
                {
                    const InstanceSize& nested = sizes[static_cast<std::size_t>(property.viewModel)];
                    // A list holds one instance per item, so an empty list adds nothing beyond the
                    // property itself; a nested view model is one instance.
                    const std::size_t copies =
                        property.kind == PropertyKind::List ? property.items.size() : 1;
                    size.properties += nested.properties * copies;
                    size.textBytes += nested.textBytes * copies;
                }
                // Capping at one above the limit keeps the sum small while it still fails the test
                // below; capping at the limit itself would hide an excess.
                size.properties = std::min(size.properties, Limits::MaxInstanceProperties + 1);
                size.textBytes = std::min(size.textBytes, Limits::MaxInstanceTextBytes + 1);
            }
            if (size.properties > Limits::MaxInstanceProperties ||
                size.textBytes > Limits::MaxInstanceTextBytes)
            {
                ReadContext::Scope scope(context, "viewModels");
                context.Fail("an instance of view model \"" + contents.viewModels[frame.viewModel].name +
                             "\" would hold more than " + std::to_string(Limits::MaxInstanceProperties) +
                             " properties or " + std::to_string(Limits::MaxInstanceTextBytes) +
                             " bytes of text");
            }
            // The size is stored before the pop, which destroys the frame that holds the index.
            // Parents read it when their own turn to be summed comes.
            sizes[frame.viewModel] = size;
            marks[frame.viewModel] = Mark::Done;
            stack.pop_back();
        }
    }
}

// Fills imageNames and images side by side: entry i of one belongs to entry i of the other, so
// both must grow together.
void FileReader::ReadImages(const Value* images)
{
    if (images == nullptr)
    {
        return;
    }
    ReadContext::Scope scope(context, "images");
    for (rapidjson::SizeType i = 0; i < images->Size(); ++i)
    {
        ReadContext::Scope item(context, i);
        const Value& value = (*images)[i];
        context.ExpectObject(value, {"name", "png"});
        std::string name = context.RequiredString(value, "name", Limits::MaxNameBytes);
        if (std::find(contents.imageNames.begin(), contents.imageNames.end(), name) !=
            contents.imageNames.end())
        {
            context.Fail("a second image named \"" + name + "\"");
        }
        // A string cannot be longer than the file it stands in, so the file limit serves as its
        // bound.
        const std::string png = context.RequiredString(value, "png", Limits::MaxFileBytes);
        ReadContext::Scope pngScope(context, "png");
        std::string error;
        // Decoding happens during the import, so a broken or oversized picture stops the file from
        // loading. A null result comes with its reason in error.
        std::shared_ptr<ImageAsset> image = DecodeBase64Png(png, Limits::MaxImageSide, error);
        if (image == nullptr)
        {
            context.Fail(error);
        }
        // Both appends come after the decoding has succeeded, which keeps the two vectors the same
        // length.
        contents.imageNames.push_back(std::move(name));
        contents.images.push_back(std::move(image));
    }
}

// Reads the parts in order of dependence: the view model that property paths start from, the nodes
// that bindings and tracks name, the timelines, and last the rules, which may refer to all of
// these.
void FileReader::ReadArtboard(const Value& value, ArtboardDefinition& artboard)
{
    context.ExpectObject(
        value, {"name", "width", "height", "clip", "viewModel", "nodes", "bindings", "timelines", "rules"});
    artboard.name = context.RequiredString(value, "name", Limits::MaxNameBytes);
    for (const ArtboardDefinition& other : contents.artboards)
    {
        // The vector already has its full size, so the artboard itself and the ones not yet read,
        // whose names are still empty, must be left out of the comparison.
        if (&other != &artboard && !other.name.empty() && other.name == artboard.name)
        {
            context.Fail("a second artboard named \"" + artboard.name + "\"");
        }
    }
    // The lower bound of 1 for both sides rules out an artboard with a zero or negative size.
    artboard.width = context.RequiredNumber(value, "width", 1, Limits::MaxArtboardSide);
    artboard.height = context.RequiredNumber(value, "height", 1, Limits::MaxArtboardSide);
    artboard.clip = context.OptionalBool(value, "clip", true);
    // Without this key viewModel stays -1, which means the artboard has none.
    if (ReadContext::Member(value, "viewModel") != nullptr)
    {
        const std::string name = context.RequiredString(value, "viewModel", Limits::MaxNameBytes);
        artboard.viewModel = FindViewModel(name);
        if (artboard.viewModel < 0)
        {
            ReadContext::Scope scope(context, "viewModel");
            context.Fail("no view model is named \"" + name + "\"");
        }
    }
    if (const Value* nodes = context.OptionalArray(value, "nodes", Limits::MaxNodesPerArtboard))
    {
        ReadContext::Scope scope(context, "nodes");
        for (rapidjson::SizeType i = 0; i < nodes->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            // Top-level nodes have parent -1 and start at depth 1. Unlike timelines and rules, the
            // vector is not sized from this array, since groups bring children that are stored in
            // the same flat list.
            ReadNode((*nodes)[i], artboard, -1, 1);
        }
    }
    if (const Value* bindings = context.OptionalArray(value, "bindings", Limits::MaxBindings))
    {
        ReadContext::Scope scope(context, "bindings");
        for (rapidjson::SizeType i = 0; i < bindings->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            ReadBinding((*bindings)[i], artboard);
        }
    }
    const Value* timelines = context.OptionalArray(value, "timelines", Limits::MaxTimelines);
    if (timelines != nullptr)
    {
        // Names first: events and rules may play any timeline.
        ReadContext::Scope scope(context, "timelines");
        // Fixing the size first keeps the references given to ReadTimeline valid and makes a
        // timeline's index equal to its position in the file, which is what a play action stores.
        artboard.timelines.resize(timelines->Size());
        for (rapidjson::SizeType i = 0; i < timelines->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            const Value& timeline = (*timelines)[i];
            context.ExpectObject(timeline, {"name", "duration", "loop", "autoplay", "tracks", "events"});
            artboard.timelines[i].name = context.RequiredString(timeline, "name", Limits::MaxNameBytes);
            for (rapidjson::SizeType j = 0; j < i; ++j)
            {
                if (artboard.timelines[j].name == artboard.timelines[i].name)
                {
                    context.Fail("a second timeline named \"" + artboard.timelines[i].name + "\"");
                }
            }
        }
        // Runs when all names are known, so an event in the first timeline can play the last one.
        for (rapidjson::SizeType i = 0; i < timelines->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            ReadTimeline((*timelines)[i], artboard, artboard.timelines[i]);
        }
    }
    if (const Value* rules = context.OptionalArray(value, "rules", Limits::MaxRules))
    {
        ReadContext::Scope scope(context, "rules");
        // One slot per rule, filled in place. ReadRule gets the artboard as const: it looks nodes
        // and timelines up but adds none.
        artboard.rules.resize(rules->Size());
        for (rapidjson::SizeType i = 0; i < rules->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            ReadRule((*rules)[i], artboard, artboard.rules[i]);
        }
    }
}
}  // namespace Kiv::Vui
