#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vui/PropertyKind.h"

namespace Kiv::Vui
{
struct EnumDefinition;
struct ScalarValue;
struct PropertyDefinition;
class InstanceTree;
class ViewModelInstance;

// One property of a view-model instance. Values are read and written under the lock of the instance tree,
// so any thread may use them. A write that changes the value notifies: scenes bound to the instance see
// the change at their next advance, and the property's change callback (one plain function, replaceable)
// is called with the property and its new value on the writing thread, after the lock is released, so a
// callback may write properties itself. Writes made by a scene's rules during its advance call their
// callbacks when the advance ends.
class PropertyInstance
{
public:
    using BoolCallback = void (*)(PropertyInstance& property, bool value);
    using NumberCallback = void (*)(PropertyInstance& property, float value);
    // Enum index, trigger count or colour.
    using IndexCallback = void (*)(PropertyInstance& property, std::uint32_t value);
    using StringCallback = void (*)(PropertyInstance& property, const std::string& value);

    PropertyInstance(ViewModelInstance& owner, const PropertyDefinition& definition, std::uint32_t id,
                     std::shared_ptr<InstanceTree> tree, const EnumDefinition* enumDefinition);
    ~PropertyInstance();
    PropertyInstance(const PropertyInstance&) = delete;
    PropertyInstance& operator=(const PropertyInstance&) = delete;

    PropertyKind Kind() const { return kind; }
    const std::string& Name() const { return name; }
    // Index of the property in its view model.
    std::uint32_t Id() const { return id; }
    ViewModelInstance& Owner() const { return owner; }
    // Enums: the enum with its value names; null for other kinds.
    const EnumDefinition* Enum() const { return enumDefinition; }

    // Readers return the kind's zero value for a property of another kind.
    bool GetBool() const;
    float GetNumber() const;
    std::uint32_t GetEnumIndex() const;
    std::string GetString() const;  // strings; the image name for images
    std::uint32_t GetColor() const;
    std::uint32_t GetTriggerCount() const;  // fires so far
    // Nested view model: its instance (always present for that kind); null for other kinds.
    ViewModelInstance* Nested() const { return nested.get(); }
    const std::shared_ptr<ViewModelInstance>& NestedShared() const { return nested; }
    // List: its item instances.
    const std::vector<std::shared_ptr<ViewModelInstance>>& ListItems() const { return items; }

    // False (nothing changes) for a property of another kind; SetEnumIndex also for an index that names no
    // value. Numbers notify unless the new value compares equal, so a NaN always notifies.
    bool SetBool(bool value);
    bool SetNumber(float value);
    bool SetEnumIndex(std::uint32_t index);
    bool SetString(std::string_view value);
    bool SetColor(std::uint32_t value);
    // The count goes up by one and the property always notifies.
    bool FireTrigger();

    // Replaces the change callback; false when the callback's value type does not fit the kind (booleans
    // take BoolCallback, numbers NumberCallback, enums, triggers and colours IndexCallback, strings
    // StringCallback).
    bool SetCallback(BoolCallback callback);
    bool SetCallback(NumberCallback callback);
    bool SetCallback(IndexCallback callback);
    bool SetCallback(StringCallback callback);
    void ClearCallback();

    // Used by the file's instancing and by scenes, under the tree's lock.
    struct Callback
    {
        enum class Type : std::uint8_t
        {
            None,
            Bool,
            Number,
            Index,
            String,
        };
        Type type = Type::None;
        union
        {
            BoolCallback onBool;
            NumberCallback onNumber;
            IndexCallback onIndex;
            StringCallback onString;
        };
        Callback() : onBool(nullptr) {}
    };
    // A callback to call once the lock is released.
    struct Pending
    {
        PropertyInstance* property = nullptr;
        Callback callback;
        bool boolean = false;
        float number = 0.0f;
        std::uint32_t index = 0;
        std::string text;
        void Call() const;
    };
    // Writes without taking the lock; true when the value changed (and the change was recorded, with its
    // callback queued on the tree's deferred list or stored in `pending`).
    bool SetBoolLocked(bool value, Pending& pending);
    bool SetNumberLocked(float value, Pending& pending);
    bool SetEnumIndexLocked(std::uint32_t index, Pending& pending);
    bool SetStringLocked(std::string_view value, Pending& pending);
    bool SetColorLocked(std::uint32_t value, Pending& pending);
    bool FireTriggerLocked(Pending& pending);
    // Unlocked reads for code that holds the lock.
    bool BoolLocked() const { return boolean; }
    float NumberLocked() const { return number; }
    std::uint32_t IndexLocked() const { return index; }
    const std::string& TextLocked() const { return text; }
    // Whether the value equals a value of the same kind (false for another kind).
    bool EqualsLocked(const ScalarValue& value) const;
    // Scenes with rules on this property count themselves here; its changes then reach their inboxes.
    std::uint32_t watchers = 0;

    void SetNested(std::shared_ptr<ViewModelInstance> instance) { nested = std::move(instance); }
    void AddItem(std::shared_ptr<ViewModelInstance> instance) { items.push_back(std::move(instance)); }

private:
    // Records the change; true when `pending` holds a callback to call now.
    bool Notify(Pending& pending);
    bool SetCallbackOf(Callback::Type type, Callback callback);

    ViewModelInstance& owner;
    std::shared_ptr<InstanceTree> tree;
    std::string name;
    PropertyKind kind;
    std::uint32_t id;
    const EnumDefinition* enumDefinition;
    bool boolean = false;
    float number = 0.0f;
    std::uint32_t index = 0;  // enum index, trigger count, colour
    std::string text;         // string, image name
    Callback callback;
    std::shared_ptr<ViewModelInstance> nested;
    std::vector<std::shared_ptr<ViewModelInstance>> items;
};
}  // namespace Kiv::Vui
