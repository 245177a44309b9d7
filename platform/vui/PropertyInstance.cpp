/*
 * Stores the value of one property and reports its changes to scenes and to a callback. A public
 * setter checks the kind, takes the tree's lock and calls its Locked counterpart, which stores the
 * value and calls Notify. Notify adds the property to the scenes' inboxes and prepares a Pending,
 * which is either queued for an advancing scene or called by WriteAndNotify after unlocking. The
 * Locked methods and Notify take no lock themselves, so their caller must hold the tree's mutex.
 */
#include "platform/vui/PropertyInstance.h"

#include "platform/vui/FileModel.h"
#include "platform/vui/InstanceTree.h"

namespace Kiv::Vui
{
// The tree must not be null, since the value accessors lock its mutex. The enum definition is kept
// as a plain pointer and must outlive the property.
PropertyInstance::PropertyInstance(ViewModelInstance& owner, const PropertyDefinition& definition,
                                   std::uint32_t id, std::shared_ptr<InstanceTree> tree,
                                   const EnumDefinition* enumDefinition)
    : owner(owner),
      tree(std::move(tree)),
      name(definition.name),
      kind(definition.kind),
      id(id),
      enumDefinition(enumDefinition)
{
    const ScalarValue& initial = definition.initial;
    boolean = initial.boolean;
    number = initial.number;
    // One slot serves three kinds: the color, the enum index or the trigger count, which starts at
    // 0.
    index = kind == PropertyKind::Color ? initial.color : (kind == PropertyKind::Enum ? initial.index : 0);
    if (kind == PropertyKind::String || kind == PropertyKind::Image)
    {
        text = initial.text;
    }
}

PropertyInstance::~PropertyInstance() = default;

// Passes on the values copied when the change happened, so a write made in the meantime does not
// alter what this call reports.
void PropertyInstance::Pending::Call() const
{
    switch (callback.type)
    {
        case Callback::Type::Bool:
            callback.onBool(*property, boolean);
            break;
        case Callback::Type::Number:
            callback.onNumber(*property, number);
            break;
        case Callback::Type::Index:
            callback.onIndex(*property, index);
            break;
        case Callback::Type::String:
            callback.onString(*property, text);
            break;
        case Callback::Type::None:
            break;
    }
}

// A getter of the wrong kind returns a neutral value instead of failing. The mutex is recursive,
// so a thread that already holds it may call the getters.
bool PropertyInstance::GetBool() const
{
    std::lock_guard lock(tree->mutex);
    return kind == PropertyKind::Boolean && boolean;
}

float PropertyInstance::GetNumber() const
{
    std::lock_guard lock(tree->mutex);
    return kind == PropertyKind::Number ? number : 0.0f;
}

std::uint32_t PropertyInstance::GetEnumIndex() const
{
    std::lock_guard lock(tree->mutex);
    return kind == PropertyKind::Enum ? index : 0;
}

// Returns a copy, made under the lock, so later writes cannot affect it. Image properties give
// their text as well.
std::string PropertyInstance::GetString() const
{
    std::lock_guard lock(tree->mutex);
    return text;
}

std::uint32_t PropertyInstance::GetColor() const
{
    std::lock_guard lock(tree->mutex);
    return kind == PropertyKind::Color ? index : 0;
}

std::uint32_t PropertyInstance::GetTriggerCount() const
{
    std::lock_guard lock(tree->mutex);
    return kind == PropertyKind::Trigger ? index : 0;
}

bool PropertyInstance::EqualsLocked(const ScalarValue& value) const
{
    if (value.kind != kind)
    {
        return false;
    }
    switch (kind)
    {
        case PropertyKind::Boolean:
            return boolean == value.boolean;
        case PropertyKind::Number:
            return number == value.number;
        case PropertyKind::Enum:
            return index == value.index;
        case PropertyKind::Color:
            return index == value.color;
        case PropertyKind::String:
        case PropertyKind::Image:
            return text == value.text;
        // Triggers have no value to compare, so they never equal anything.
        default:
            return false;
    }
}

// Must run after the new value is stored, because it copies the fields. True means that the caller
// still has to run the pending callback; the setters ignore this and leave WriteAndNotify to look
// at pending.property.
bool PropertyInstance::Notify(Pending& pending)
{
    // If anything watches the property, the change goes to each inbox of the tree, once per
    // change, so a property can appear there repeatedly.
    if (watchers > 0)
    {
        for (ChangeInbox* inbox : tree->inboxes)
        {
            if (inbox->changes.size() < ChangeInbox::Capacity)
            {
                inbox->changes.push_back(this);
            }
            else
            {
                inbox->overflowed = true;
            }
        }
    }
    if (callback.type == Callback::Type::None)
    {
        return false;
    }
    pending.property = this;
    // A copy, so replacing the callback after the lock is released does not affect this call.
    pending.callback = callback;
    pending.boolean = boolean;
    pending.number = number;
    pending.index = index;
    if (callback.type == Callback::Type::String)
    {
        pending.text = text;
    }
    if (tree->deferred != nullptr)
    {
        tree->deferred->push_back(std::move(pending));
        // Marks the pending call as handed over; otherwise WriteAndNotify would run it a second
        // time.
        pending.property = nullptr;
        return false;
    }
    return true;
}

// True only if the value changed. Writing the current value notifies nobody, and the same holds
// for the number, enum, string and color versions below.
bool PropertyInstance::SetBoolLocked(bool value, Pending& pending)
{
    if (kind != PropertyKind::Boolean || boolean == value)
    {
        return false;
    }
    boolean = value;
    Notify(pending);
    return true;
}

bool PropertyInstance::SetNumberLocked(float value, Pending& pending)
{
    if (kind != PropertyKind::Number || number == value)
    {
        return false;
    }
    number = value;
    Notify(pending);
    return true;
}

bool PropertyInstance::SetEnumIndexLocked(std::uint32_t value, Pending& pending)
{
    // With three values, the indexes 0 to 2 are accepted.
    if (kind != PropertyKind::Enum || enumDefinition == nullptr || value >= enumDefinition->values.size() ||
        index == value)
    {
        return false;
    }
    index = value;
    Notify(pending);
    return true;
}

bool PropertyInstance::SetStringLocked(std::string_view value, Pending& pending)
{
    if (kind != PropertyKind::String || text == value)
    {
        return false;
    }
    text.assign(value);
    Notify(pending);
    return true;
}

bool PropertyInstance::SetColorLocked(std::uint32_t value, Pending& pending)
{
    if (kind != PropertyKind::Color || index == value)
    {
        return false;
    }
    index = value;
    Notify(pending);
    return true;
}

bool PropertyInstance::FireTriggerLocked(Pending& pending)
{
    if (kind != PropertyKind::Trigger)
    {
        return false;
    }
    // There is no test for equality, so each firing counts as a change. The count wraps to 0 after
    // 4294967295.
    ++index;
    Notify(pending);
    return true;
}

namespace
{
// Runs a locked write, then the callback it left (outside the lock).
template <typename Write>
void WriteAndNotify(InstanceTree& tree, Write write)
{
    PropertyInstance::Pending pending;
    {
        std::lock_guard lock(tree.mutex);
        write(pending);
    }
    // Calling after the unlock lets the callback wait for another thread that needs this tree
    // without a deadlock. If the calling thread already held the recursive mutex, it is still held
    // here.
    if (pending.property != nullptr)
    {
        pending.Call();
    }
}
}  // namespace

// The result says whether the property is of this kind, not whether it changed: writing an equal
// value returns true. The other public setters work the same way.
bool PropertyInstance::SetBool(bool value)
{
    if (kind != PropertyKind::Boolean)
    {
        return false;
    }
    WriteAndNotify(*tree, [&](Pending& pending) { SetBoolLocked(value, pending); });
    return true;
}

bool PropertyInstance::SetNumber(float value)
{
    if (kind != PropertyKind::Number)
    {
        return false;
    }
    WriteAndNotify(*tree, [&](Pending& pending) { SetNumberLocked(value, pending); });
    return true;
}

bool PropertyInstance::SetEnumIndex(std::uint32_t value)
{
    // The range is tested here as well because the locked version returns false both for a bad
    // index and for an unchanged value, and only the first is a failure to the caller.
    if (kind != PropertyKind::Enum || enumDefinition == nullptr || value >= enumDefinition->values.size())
    {
        return false;
    }
    WriteAndNotify(*tree, [&](Pending& pending) { SetEnumIndexLocked(value, pending); });
    return true;
}

bool PropertyInstance::SetString(std::string_view value)
{
    if (kind != PropertyKind::String)
    {
        return false;
    }
    WriteAndNotify(*tree, [&](Pending& pending) { SetStringLocked(value, pending); });
    return true;
}

bool PropertyInstance::SetColor(std::uint32_t value)
{
    if (kind != PropertyKind::Color)
    {
        return false;
    }
    WriteAndNotify(*tree, [&](Pending& pending) { SetColorLocked(value, pending); });
    return true;
}

bool PropertyInstance::FireTrigger()
{
    if (kind != PropertyKind::Trigger)
    {
        return false;
    }
    WriteAndNotify(*tree, [&](Pending& pending) { FireTriggerLocked(pending); });
    return true;
}

bool PropertyInstance::SetCallbackOf(Callback::Type type, Callback replacement)
{
    // Stays None for kinds without a callback type, such as Image, so each of the SetCallback
    // overloads is refused for them.
    Callback::Type expected = Callback::Type::None;
    switch (kind)
    {
        case PropertyKind::Boolean:
            expected = Callback::Type::Bool;
            break;
        case PropertyKind::Number:
            expected = Callback::Type::Number;
            break;
        case PropertyKind::Enum:
        case PropertyKind::Trigger:
        case PropertyKind::Color:
            expected = Callback::Type::Index;
            break;
        case PropertyKind::String:
            expected = Callback::Type::String;
            break;
        default:
            break;
    }
    if (type != expected)
    {
        return false;
    }
    // This tag decides which function pointer Pending::Call uses, so it has to match the one the
    // caller filled in.
    replacement.type = type;
    std::lock_guard lock(tree->mutex);
    callback = replacement;
    return true;
}

bool PropertyInstance::SetCallback(BoolCallback function)
{
    // Null removes whatever callback is set and succeeds for any kind, as the kind is checked only
    // for a real function.
    if (function == nullptr)
    {
        ClearCallback();
        return true;
    }
    Callback c;
    c.onBool = function;
    return SetCallbackOf(Callback::Type::Bool, c);
}

bool PropertyInstance::SetCallback(NumberCallback function)
{
    if (function == nullptr)
    {
        ClearCallback();
        return true;
    }
    Callback c;
    c.onNumber = function;
    return SetCallbackOf(Callback::Type::Number, c);
}

bool PropertyInstance::SetCallback(IndexCallback function)
{
    if (function == nullptr)
    {
        ClearCallback();
        return true;
    }
    Callback c;
    c.onIndex = function;
    return SetCallbackOf(Callback::Type::Index, c);
}

bool PropertyInstance::SetCallback(StringCallback function)
{
    if (function == nullptr)
    {
        ClearCallback();
        return true;
    }
    Callback c;
    c.onString = function;
    return SetCallbackOf(Callback::Type::String, c);
}

// A call already copied into a Pending, or queued while a scene advances, is not withdrawn and can
// still run afterwards.
void PropertyInstance::ClearCallback()
{
    std::lock_guard lock(tree->mutex);
    callback = Callback();
}
}  // namespace Kiv::Vui
