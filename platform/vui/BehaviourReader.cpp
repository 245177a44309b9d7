/*
 * Turns parsed JSON into the bindings, timelines, rules and actions of an artboard and checks each
 * against the file's view models on the way. A property path is resolved first, and the kind and
 * enum index found there decide how a literal is read. Rules and timed events both end in the same
 * action reader, so one set of action forms holds for both. Problems go through the shared
 * context, whose open scopes tell which key is at fault, and the code after a Fail relies on that
 * call not returning. Enums, view models, image names and timelines must be in place before
 * entries that refer to them are read.
 */
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "platform/vui/FileReader.h"
#include "platform/vui/Limits.h"

namespace Kiv::Vui
{
namespace
{
// Upper bound handed to OptionalArray for the "if" list of a single rule.
constexpr std::size_t MaxConditions = 64;

// Whatever is not listed counts as a number. A new attribute with another kind of value needs a
// case here, or ReadBinding would demand a Number property for it and accept "scale" and "offset".
bool IsNumberAttribute(Attribute attribute)
{
    switch (attribute)
    {
        case Attribute::Visible:
        case Attribute::Fill:
        case Attribute::Stroke:
        case Attribute::Text:
        case Attribute::Image:
            return false;
        default:
            return true;
    }
}

// True for the kinds that a literal can be compared with or assigned to. For the three others
// ReadValue has only its failing default, so its callers test this before they read a value.
bool IsSimpleKind(PropertyKind kind)
{
    return kind != PropertyKind::Trigger && kind != PropertyKind::ViewModel && kind != PropertyKind::List;
}

// Pairs an easing name, as a key spells it, with its interpolation. The match is exact, upper and
// lower case included.
struct EaseName
{
    std::string_view name;
    Interpolation interpolation;
};
// ReadTimeline searches this table, also for the "linear" it assumes when a key has no "ease".
// Without that entry such keys would be refused.
constexpr EaseName EaseNames[] = {
    {"linear", Interpolation::Linear},       {"hold", Interpolation::Hold},
    {"easeIn", Interpolation::EaseIn},       {"easeOut", Interpolation::EaseOut},
    {"easeInOut", Interpolation::EaseInOut},
};
}  // namespace

// Reads a literal by the kind of the property it is meant for, not by its JSON type, and fills
// just the field that belongs to that kind. String and Image share the text field. The enumIndex
// matters for Enum alone and must then be a valid index into contents.enums, since it is used
// unchecked.
ScalarValue FileReader::ReadValue(const Value& value, PropertyKind kind, std::int32_t enumIndex)
{
    ScalarValue result;
    result.kind = kind;
    switch (kind)
    {
        case PropertyKind::Boolean:
            result.boolean = context.AsBool(value);
            break;
        case PropertyKind::Number:
            // The bounds are the range of a float, because a JSON number such as 1e300 is parsed
            // as a double far beyond it.
            result.number = context.AsNumber(value, -FLT_MAX, FLT_MAX);
            break;
        case PropertyKind::String:
            result.text = context.AsString(value, Limits::MaxTextBytes);
            // JSON can carry an escaped zero and std::string keeps it within the text, but code
            // reading the same bytes as a C string would stop there.
            if (result.text.find('\0') != std::string::npos)
            {
                context.Fail("must not hold a zero character");
            }
            break;
        case PropertyKind::Color:
            result.color = context.AsColor(value);
            break;
        case PropertyKind::Enum:
        {
            const EnumDefinition& definition = contents.enums[static_cast<std::size_t>(enumIndex)];
            if (value.IsString())
            {
                // The length is passed along because the string may contain a zero character, at
                // which a plain char pointer would cut it short.
                const std::string_view name(value.GetString(), value.GetStringLength());
                const auto it = std::find(definition.values.begin(), definition.values.end(), name);
                if (it == definition.values.end())
                {
                    // The quoted name is cut to 64 bytes so that a very long string cannot swamp
                    // the message.
                    context.Fail("enum \"" + definition.name + "\" has no value \"" +
                                 std::string(name.substr(0, 64)) + "\"");
                }
                // The position in the list is the index, so both forms end in the same number:
                // with the values a, b and c, "b" and 1 both give 1.
                result.index = static_cast<std::uint32_t>(it - definition.values.begin());
            }
            else
            {
                const float index =
                    context.AsNumber(value, 0, static_cast<double>(definition.values.size() - 1));
                // The range passed above says nothing about fractions. An index of 1.5 converts to
                // 1, which differs from 1.5, and is refused here.
                if (index != static_cast<float>(static_cast<std::uint32_t>(index)))
                {
                    context.Fail("an enum index must be a whole number");
                }
                result.index = static_cast<std::uint32_t>(index);
            }
            break;
        }
        case PropertyKind::Image:
        {
            result.text = context.AsString(value, Limits::MaxNameBytes);
            // An empty name skips the lookup and is stored as it is, so a value can name no image
            // at all.
            if (!result.text.empty() && std::find(contents.imageNames.begin(), contents.imageNames.end(),
                                                  result.text) == contents.imageNames.end())
            {
                context.Fail("no image is named \"" + result.text + "\"");
            }
            break;
        }
        default:
            context.Fail("a property of kind \"" + std::string(PropertyKindName(kind)) + "\" has no value");
    }
    return result;
}

// Follows a path through nested view models, starting at the one the artboard declares. For "a/b"
// the first pass takes "a" up to the slash at 1, moves to the view model of that property and sets
// start to 2; the second pass finds no further slash and returns the kind and enum index of "b".
// The last property may be of any kind, even a view model or a list, so callers must check the
// kind themselves.
FileReader::ResolvedProperty FileReader::ResolvePath(const ArtboardDefinition& artboard,
                                                     std::string_view path)
{
    if (artboard.viewModel < 0)
    {
        context.Fail("artboard \"" + artboard.name + "\" has no view model");
    }
    std::int32_t viewModel = artboard.viewModel;
    std::size_t start = 0;
    // Each pass uses up one segment of the path, so the loop ends even if a view model refers to
    // itself.
    while (true)
    {
        const std::size_t slash = path.find('/', start);
        const std::string_view name =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        const ViewModelDefinition& definition = contents.viewModels[static_cast<std::size_t>(viewModel)];
        const auto it = std::find_if(definition.properties.begin(), definition.properties.end(),
                                     [&](const PropertyDefinition& p) { return p.name == name; });
        if (it == definition.properties.end())
        {
            // The message names the artboard's own view model, even when the lookup failed further
            // down, because the full path it quotes starts there.
            context.Fail("property \"" + std::string(path) + "\" is not in view model \"" +
                         contents.viewModels[static_cast<std::size_t>(artboard.viewModel)].name + "\"");
        }
        if (slash == std::string_view::npos)
        {
            return {it->kind, it->enumIndex};
        }
        if (it->kind != PropertyKind::ViewModel)
        {
            context.Fail("property \"" + std::string(path) +
                         "\" continues below a property that is not a view model");
        }
        // The next pass indexes contents.viewModels with this number unchecked, so a property of
        // this kind must hold a valid index.
        viewModel = it->viewModel;
        start = slash + 1;
    }
}

// Reads one link from a view model property to an attribute of a node. The attribute decides which
// kinds may drive it and which optional keys make sense; a key meant for another attribute is
// refused, not ignored. The binding joins the artboard after the last check, so a failure leaves
// no half-read entry behind.
void FileReader::ReadBinding(const Value& value, ArtboardDefinition& artboard)
{
    context.ExpectObject(value, {"node", "attribute", "property", "scale", "offset", "equals", "invert",
                                 "prefix", "suffix", "decimals"});
    BindingDefinition binding;
    ReadTarget(value, artboard, binding.node, binding.attribute);
    binding.path = context.RequiredString(value, "property", Limits::MaxTextBytes);
    ResolvedProperty property;
    {
        // This scope closes before the checks below, which open their own; otherwise "property"
        // would also stand in front of errors about other keys.
        ReadContext::Scope scope(context, "property");
        property = ResolvePath(artboard, binding.path);
    }
    binding.kind = property.kind;

    // ExpectObject is given the keys of all attributes together, so those that do not fit the
    // attribute at hand have to be turned away separately.
    const auto refuse = [&](std::string_view key)
    {
        if (ReadContext::Member(value, key) != nullptr)
        {
            ReadContext::Scope scope(context, key);
            context.Fail("does not apply to this attribute");
        }
    };
    const auto requireKind = [&](bool accepted)
    {
        if (!accepted)
        {
            ReadContext::Scope scope(context, "property");
            context.Fail("a property of kind \"" + std::string(PropertyKindName(property.kind)) +
                         "\" cannot drive this attribute");
        }
    };
    const bool numberAttribute = IsNumberAttribute(binding.attribute);
    if (numberAttribute)
    {
        requireKind(property.kind == PropertyKind::Number);
        binding.scale =
            context.OptionalNumber(value, "scale", 1.0f, -Limits::MaxCoordinate, Limits::MaxCoordinate);
        binding.offset =
            context.OptionalNumber(value, "offset", 0.0f, -Limits::MaxCoordinate, Limits::MaxCoordinate);
    }
    else
    {
        refuse("scale");
        refuse("offset");
    }
    if (binding.attribute == Attribute::Visible)
    {
        requireKind(IsSimpleKind(property.kind));
        // The literal is read by the kind of the bound property, so an enum may be given by name
        // or by index. A boolean can decide visibility by itself, while other kinds have to say
        // which value they are compared with.
        if (const Value* equals = ReadContext::Member(value, "equals"))
        {
            ReadContext::Scope scope(context, "equals");
            binding.hasEquals = true;
            binding.equals = ReadValue(*equals, property.kind, property.enumIndex);
        }
        else if (property.kind != PropertyKind::Boolean)
        {
            context.Fail("a visibility bound to a property that is not a boolean needs \"equals\"");
        }
        binding.invert = context.OptionalBool(value, "invert", false);
    }
    else
    {
        refuse("equals");
        refuse("invert");
    }
    if (binding.attribute == Attribute::Text)
    {
        requireKind(property.kind == PropertyKind::String || property.kind == PropertyKind::Number ||
                    property.kind == PropertyKind::Enum || property.kind == PropertyKind::Boolean);
        binding.prefix = context.OptionalString(value, "prefix", "", Limits::MaxTextBytes);
        binding.suffix = context.OptionalString(value, "suffix", "", Limits::MaxTextBytes);
        // The cast drops any fraction, so 2.7 is stored as 2.
        binding.decimals =
            static_cast<std::int32_t>(context.OptionalNumber(value, "decimals", 0.0f, 0.0, 6.0));
    }
    else
    {
        refuse("prefix");
        refuse("suffix");
        refuse("decimals");
    }
    if (binding.attribute == Attribute::Fill || binding.attribute == Attribute::Stroke)
    {
        requireKind(property.kind == PropertyKind::Color);
    }
    if (binding.attribute == Attribute::Image)
    {
        requireKind(property.kind == PropertyKind::Image);
    }
    artboard.bindings.push_back(std::move(binding));
}

// Fills the timeline in place: length and flags, then tracks, then events. Keys within a track and
// events within the timeline must not go back in time, but equal times are accepted and keep their
// order in the file. The name is not read here, although ReadActions finds timelines by it, so the
// caller has to set it.
void FileReader::ReadTimeline(const Value& value, const ArtboardDefinition& artboard,
                              TimelineDefinition& timeline)
{
    // A duration of 0.7, for example, becomes about 0.69999999 as a float, while a key at 0.7 is
    // checked against the double taken below.
    timeline.duration = context.RequiredNumber(value, "duration", 0.001, 100000.0);
    // Times are checked against the length as written: kept in single precision it may lie just below it,
    // and a key at the very end would then be refused.
    const double end = value["duration"].GetDouble();
    timeline.loop = context.OptionalBool(value, "loop", false);
    timeline.autoplay = context.OptionalBool(value, "autoplay", false);
    if (const Value* tracks = context.OptionalArray(value, "tracks", Limits::MaxTracksPerTimeline))
    {
        ReadContext::Scope scope(context, "tracks");
        for (rapidjson::SizeType i = 0; i < tracks->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            const Value& entry = (*tracks)[i];
            context.ExpectObject(entry, {"node", "attribute", "keys"});
            TrackDefinition track;
            ReadTarget(entry, artboard, track.node, track.attribute);
            // The keys read below carry either a colour or a number, which leaves no place for a
            // text or an image name.
            if (track.attribute == Attribute::Text || track.attribute == Attribute::Image)
            {
                ReadContext::Scope attributeScope(context, "attribute");
                context.Fail("cannot be animated");
            }
            const Value* keys = context.OptionalArray(entry, "keys", Limits::MaxKeysPerTrack);
            ReadContext::Scope keysScope(context, "keys");
            // A missing list and an empty one get the same message. The null test also protects
            // the loop that follows, which dereferences the pointer.
            if (keys == nullptr || keys->Empty())
            {
                context.Fail("a track needs at least one key");
            }
            for (rapidjson::SizeType k = 0; k < keys->Size(); ++k)
            {
                ReadContext::Scope keyScope(context, k);
                const Value& keyValue = (*keys)[k];
                context.ExpectObject(keyValue, {"time", "value", "ease"});
                KeyFrame key;
                key.time = context.RequiredNumber(keyValue, "time", 0.0, end);
                // The emptiness test must come first, as back() on an empty vector is undefined.
                // Times 0, 1, 1 pass; 0, 2, 1 fail at the third key.
                if (!track.keys.empty() && key.time < track.keys.back().time)
                {
                    ReadContext::Scope timeScope(context, "time");
                    context.Fail("keys must come in time order");
                }
                {
                    ReadContext::Scope valueScope(context, "value");
                    const Value* v = ReadContext::Member(keyValue, "value");
                    if (v == nullptr)
                    {
                        context.Fail("is missing");
                    }
                    if (track.attribute == Attribute::Fill || track.attribute == Attribute::Stroke)
                    {
                        key.color = context.AsColor(*v);
                    }
                    else if (track.attribute == Attribute::Visible)
                    {
                        // Visibility has no field of its own in a key: it shares the numeric one,
                        // as 1 for visible and 0 for hidden.
                        key.value = context.AsBool(*v) ? 1.0f : 0.0f;
                    }
                    else
                    {
                        key.value = context.AsNumber(*v, -Limits::MaxCoordinate, Limits::MaxCoordinate);
                    }
                }
                const std::string ease =
                    context.OptionalString(keyValue, "ease", "linear", Limits::MaxNameBytes);
                // The name is looked up for visibility tracks too, so a misspelt easing fails
                // there as well, even though its result is then replaced by Hold.
                const auto it = std::find_if(std::begin(EaseNames), std::end(EaseNames),
                                             [&](const EaseName& e) { return e.name == ease; });
                if (it == std::end(EaseNames))
                {
                    ReadContext::Scope easeScope(context, "ease");
                    context.Fail("unknown easing \"" + ease + "\"");
                }
                // Visibility only switches.
                key.interpolation =
                    track.attribute == Attribute::Visible ? Interpolation::Hold : it->interpolation;
                track.keys.push_back(key);
            }
            timeline.tracks.push_back(std::move(track));
        }
    }
    if (const Value* events = context.OptionalArray(value, "events", Limits::MaxRules))
    {
        ReadContext::Scope scope(context, "events");
        for (rapidjson::SizeType i = 0; i < events->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            const Value& entry = (*events)[i];
            context.ExpectObject(entry, {"time", "actions"});
            TimedActions event;
            event.time = context.RequiredNumber(entry, "time", 0.0, end);
            if (!timeline.events.empty() && event.time < timeline.events.back().time)
            {
                ReadContext::Scope timeScope(context, "time");
                context.Fail("events must come in time order");
            }
            // Stays open across ReadActions, so that an error inside the list is reported below
            // "actions".
            ReadContext::Scope actionsScope(context, "actions");
            const Value* actions = ReadContext::Member(entry, "actions");
            if (actions == nullptr)
            {
                context.Fail("is missing");
            }
            ReadActions(*actions, artboard, event.actions);
            timeline.events.push_back(std::move(event));
        }
    }
}

// Reads one event, optional conditions and a required list of actions. Which field goes with the
// event depends on the trigger: After fills delay, Change fills path and the pointer events fill
// node. The others keep their defaults, so look at the trigger before using any of them.
void FileReader::ReadRule(const Value& value, const ArtboardDefinition& artboard, RuleDefinition& rule)
{
    context.ExpectObject(value, {"on", "if", "do"});
    {
        ReadContext::Scope scope(context, "on");
        const Value* on = ReadContext::Member(value, "on");
        if (on == nullptr)
        {
            context.Fail("is missing");
        }
        context.ExpectObject(
            *on, {"pointerDown", "pointerUp", "pointerEnter", "pointerExit", "change", "trigger", "after"});
        // An empty object has no first member, so this check is also what makes reading
        // MemberBegin below valid.
        if (on->MemberCount() != 1)
        {
            context.Fail("names exactly one event");
        }
        const auto& member = *on->MemberBegin();
        const std::string_view event(member.name.GetString(), member.name.GetStringLength());
        ReadContext::Scope eventScope(context, event);
        if (event == "after")
        {
            rule.trigger = RuleTrigger::After;
            rule.delay = context.AsNumber(member.value, 0.0, 1.0e6);
        }
        else if (event == "change" || event == "trigger")
        {
            // Both keys give the same trigger. "trigger" merely adds the demand that the property
            // is a Trigger; "change" accepts such a property too.
            rule.trigger = RuleTrigger::Change;
            rule.path = context.AsString(member.value, Limits::MaxTextBytes);
            const ResolvedProperty property = ResolvePath(artboard, rule.path);
            if (event == "trigger" && property.kind != PropertyKind::Trigger)
            {
                context.Fail("property \"" + rule.path + "\" is not a trigger");
            }
            if (property.kind == PropertyKind::ViewModel || property.kind == PropertyKind::List)
            {
                context.Fail("property \"" + rule.path + "\" does not change");
            }
        }
        else
        {
            // The last name is not compared: PointerExit takes whatever is left, which relies on
            // the key list passed to ExpectObject. A new event added there needs its own branch
            // here.
            rule.trigger = event == "pointerDown"    ? RuleTrigger::PointerDown
                           : event == "pointerUp"    ? RuleTrigger::PointerUp
                           : event == "pointerEnter" ? RuleTrigger::PointerEnter
                                                     : RuleTrigger::PointerExit;
            rule.node = FindNode(artboard, context.AsString(member.value, Limits::MaxNameBytes));
        }
    }
    if (const Value* conditions = context.OptionalArray(value, "if", MaxConditions))
    {
        ReadContext::Scope scope(context, "if");
        for (rapidjson::SizeType i = 0; i < conditions->Size(); ++i)
        {
            ReadContext::Scope item(context, i);
            // The element is added first and then filled in place. Its reference must not be kept
            // beyond the call, since a later emplace_back can move the elements.
            rule.conditions.emplace_back();
            ReadCondition((*conditions)[i], artboard, rule.conditions.back());
        }
    }
    ReadContext::Scope scope(context, "do");
    const Value* actions = ReadContext::Member(value, "do");
    if (actions == nullptr)
    {
        context.Fail("is missing");
    }
    ReadActions(*actions, artboard, rule.actions);
}

// Reads a comparison of a property with a literal. The path has to be resolved before the literal,
// because ReadValue needs the kind and enum index.
void FileReader::ReadCondition(const Value& value, const ArtboardDefinition& artboard,
                               ConditionDefinition& condition)
{
    context.ExpectObject(value, {"property", "equals", "notEquals"});
    condition.path = context.RequiredString(value, "property", Limits::MaxTextBytes);
    ResolvedProperty property;
    {
        ReadContext::Scope scope(context, "property");
        property = ResolvePath(artboard, condition.path);
        if (!IsSimpleKind(property.kind))
        {
            context.Fail("a condition needs a property with a value");
        }
    }
    const Value* equals = ReadContext::Member(value, "equals");
    const Value* notEquals = ReadContext::Member(value, "notEquals");
    // One test covers both mistakes: with neither key both sides are true, with both keys both are
    // false. After it exactly one pointer is set, and negate tells which one to dereference.
    if ((equals == nullptr) == (notEquals == nullptr))
    {
        context.Fail("a condition needs one of \"equals\" and \"notEquals\"");
    }
    condition.negate = notEquals != nullptr;
    ReadContext::Scope scope(context, condition.negate ? "notEquals" : "equals");
    condition.value = ReadValue(condition.negate ? *notEquals : *equals, property.kind, property.enumIndex);
}

// Appends the actions to out in file order, without clearing it first. Each entry takes one of
// four forms: "play" names a timeline, and the others name a property whose kind must suit the
// form.
void FileReader::ReadActions(const Value& value, const ArtboardDefinition& artboard,
                             std::vector<ActionDefinition>& out)
{
    if (!value.IsArray())
    {
        context.Fail("must be an array");
    }
    if (value.Empty() || value.Size() > Limits::MaxActions)
    {
        context.Fail("needs between 1 and " + std::to_string(Limits::MaxActions) + " actions");
    }
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        ReadContext::Scope item(context, i);
        const Value& entry = value[i];
        context.ExpectObject(entry, {"set", "value", "fire", "toggle", "play"});
        ActionDefinition action;
        const bool set = ReadContext::Member(entry, "set") != nullptr;
        const bool fire = ReadContext::Member(entry, "fire") != nullptr;
        const bool toggle = ReadContext::Member(entry, "toggle") != nullptr;
        const bool play = ReadContext::Member(entry, "play") != nullptr;
        // An entry with both "set" and "play" adds up to 2 and an empty object to 0, so both are
        // refused.
        if (int(set) + int(fire) + int(toggle) + int(play) != 1)
        {
            context.Fail("an action is exactly one of \"set\", \"fire\", \"toggle\" and \"play\"");
        }
        if (!set && ReadContext::Member(entry, "value") != nullptr)
        {
            ReadContext::Scope scope(context, "value");
            context.Fail("only \"set\" takes a value");
        }
        if (play)
        {
            action.kind = ActionKind::Play;
            const std::string name = context.RequiredString(entry, "play", Limits::MaxNameBytes);
            // The timeline must already be listed in the artboard, under its name, when the action
            // is read. Its position is what gets stored, so the list must not be reordered
            // afterwards.
            const auto it = std::find_if(artboard.timelines.begin(), artboard.timelines.end(),
                                         [&](const TimelineDefinition& t) { return t.name == name; });
            if (it == artboard.timelines.end())
            {
                ReadContext::Scope scope(context, "play");
                context.Fail("no timeline is named \"" + name + "\"");
            }
            action.timeline = static_cast<std::uint32_t>(it - artboard.timelines.begin());
            out.push_back(std::move(action));
            continue;
        }
        // With play handled and exactly one form present, toggle is what remains when neither set
        // nor fire holds.
        const std::string_view key = set ? "set" : (fire ? "fire" : "toggle");
        action.kind = set ? ActionKind::Set : (fire ? ActionKind::Fire : ActionKind::Toggle);
        action.path = context.RequiredString(entry, key, Limits::MaxTextBytes);
        ResolvedProperty property;
        {
            ReadContext::Scope scope(context, key);
            property = ResolvePath(artboard, action.path);
            if ((fire && property.kind != PropertyKind::Trigger) ||
                (toggle && property.kind != PropertyKind::Boolean) || (set && !IsSimpleKind(property.kind)))
            {
                context.Fail("property \"" + action.path + "\" is of kind \"" +
                             std::string(PropertyKindName(property.kind)) + "\"");
            }
        }
        if (set)
        {
            ReadContext::Scope scope(context, "value");
            const Value* v = ReadContext::Member(entry, "value");
            if (v == nullptr)
            {
                context.Fail("is missing");
            }
            action.value = ReadValue(*v, property.kind, property.enumIndex);
        }
        out.push_back(std::move(action));
    }
}
}  // namespace Kiv::Vui
