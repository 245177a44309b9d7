#pragma once
#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "engine/script/FixedSizeHandlers.h"
#include "engine/script/ScriptPinTypeInfo.h"
#include "engine/script/ScriptTypeInfo.h"
#include "engine/script/StringHash.h"

class ScriptGraphNode;

// The process-wide table of script types. Value types and node types share one record list and one name
// space; the first registration of a type identity or a name owns its index entry. Filled on the main
// thread at start-up, read-only afterwards (so it has no lock).
class ScriptTypeRegistry
{
public:
    using Colour = std::array<float, 4>;

    // The registry; the first call constructs it (with "Null") and then registers the internal types.
    static ScriptTypeRegistry& Get();

    ScriptTypeRegistry(const ScriptTypeRegistry&) = delete;
    ScriptTypeRegistry& operator=(const ScriptTypeRegistry&) = delete;

    // A value type stored as its raw bytes.
    template <typename T>
    void RegisterType(std::string name, Colour colour, bool flag,
                      ScriptPinTypeInfo::InspectFn inspector = nullptr)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain types may use the raw byte form");
        RegisterType<T>(std::move(name), colour, &Kiv::Script::SerializeFixedSize<sizeof(T)>,
                        &Kiv::Script::DeserializeFixedSize<sizeof(T)>, flag, inspector);
    }

    // A value type with byte handlers of its own.
    template <typename T>
    void RegisterType(std::string name, Colour colour, ScriptTypeInfo::SerializeFn serialize,
                      ScriptTypeInfo::DeserializeFn deserialize, bool flag,
                      ScriptPinTypeInfo::InspectFn inspector)
    {
        ScriptTypeInfo record{.name = name,
                              .type = std::type_index(typeid(T)),
                              .size = sizeof(T),
                              .alignment = static_cast<std::int32_t>(alignof(T)),
                              .defaultInstance = nullptr,
                              .Create = []() -> void* { return new T(); },
                              .Destroy = [](void* instance) { delete static_cast<T*>(instance); },
                              .Copy = [](const void* source, void* destination)
                              { *static_cast<T*>(destination) = *static_cast<const T*>(source); },
                              .Serialize = serialize,
                              .Deserialize = deserialize};
        AddValueType(std::move(record), ScriptPinTypeInfo{.type = std::type_index(typeid(T)),
                                                          .name = std::move(name),
                                                          .colour = colour,
                                                          .flag = flag,
                                                          .Inspect = inspector});
    }

    // A node class (derived from ScriptGraphNode, default-constructible). Instances are handed out as
    // ScriptGraphNode pointers.
    template <typename T>
    void RegisterNodeType(std::string name)
    {
        ScriptTypeInfo record{.name = std::move(name),
                              .type = std::type_index(typeid(T)),
                              .size = sizeof(T),
                              .alignment = static_cast<std::int32_t>(alignof(T)),
                              .defaultInstance = nullptr,
                              .Create = []() -> void* { return static_cast<ScriptGraphNode*>(new T()); },
                              .Destroy = [](void* instance)
                              { delete static_cast<T*>(static_cast<ScriptGraphNode*>(instance)); },
                              .Copy = nullptr,
                              .Serialize = nullptr,
                              .Deserialize = nullptr};
        AddNodeType(std::move(record));
    }

    // The record owning the type identity; an unregistered type is a programming error (throws
    // std::out_of_range "invalid unordered_map<K, T> key").
    const ScriptTypeInfo& FindType(std::type_index type) const;
    // The record owning the name, or null.
    const ScriptTypeInfo* FindTypeByName(std::string_view name) const;
    // The record of a value type of that name (one with a display record), or null: names of node types
    // and unknown names give null. Readers of stored values use this so a node can never become a value.
    const ScriptTypeInfo* FindValueTypeByName(std::string_view name) const;
    // Display records (value types only); null when absent.
    const ScriptPinTypeInfo* FindPinType(std::type_index type) const;
    const ScriptPinTypeInfo* FindPinTypeByName(std::string_view name) const;

    void* Create(std::type_index type) const;
    void Destroy(std::type_index type, void* instance) const;
    void Copy(std::type_index type, const void* source, void* destination) const;
    int Deserialize(std::type_index type, std::span<const std::uint8_t> bytes, void* instance) const;
    void* GetDefaultInstance(std::type_index type) const;

    // The node types registered under a schema, or null when none is.
    const std::unordered_set<std::type_index>* GetSchemaTypes(std::type_index schema) const;
    bool IsInSchema(std::type_index schema, std::type_index nodeType) const;

    std::size_t GetTypeCount() const { return records.size(); }
    std::size_t GetPinTypeCount() const { return pinTypes.size(); }
    const ScriptTypeInfo& GetTypeAt(std::size_t index) const { return records.at(index); }
    const ScriptPinTypeInfo& GetPinTypeAt(std::size_t index) const { return pinTypes.at(index); }

private:
    ScriptTypeRegistry();
    ~ScriptTypeRegistry() = default;  // never destroyed: records outlive every value

    // The types the scripting core itself relies on ("Any", "Latent Handle", "CustomEventPtr" and the
    // internal node types), registered once right after construction.
    void RegisterInternalTypes();
    void RegisterBuiltinType();
    void AddValueType(ScriptTypeInfo record, ScriptPinTypeInfo pinType);
    void AddNodeType(ScriptTypeInfo record);
    std::size_t AddRecord(ScriptTypeInfo record);

    std::deque<ScriptTypeInfo> records;  // a deque never moves its elements when it grows
    std::unordered_map<std::type_index, std::size_t> recordByType;
    std::unordered_map<std::string, std::size_t, Kiv::Script::StringHash, std::equal_to<>> recordByName;
    std::deque<ScriptPinTypeInfo> pinTypes;
    std::unordered_map<std::type_index, std::size_t> pinTypeByType;
    std::unordered_map<std::string, std::size_t, Kiv::Script::StringHash, std::equal_to<>> pinTypeByName;
    std::unordered_map<std::type_index, std::unordered_set<std::type_index>> schemaSets;
};
