#pragma once
// Walking a parsed interface file: typed member access that refuses anything malformed with an error naming
// the file and the key path where it was found ("menu.riv: artboards[0].nodes[2].type: ...").
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kiv::Vui
{
struct ImportError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class ReadContext
{
public:
    using Value = rapidjson::Value;

    explicit ReadContext(std::string_view fileName) : fileName(fileName) {}

    // Raises the import error for the current key path.
    [[noreturn]] void Fail(std::string_view message) const;

    // A key (or an array index) entered for the lifetime of the scope.
    class Scope
    {
    public:
        Scope(ReadContext& context, std::string_view key);
        Scope(ReadContext& context, std::size_t index);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& context;
    };

    // The value must be an object holding no key outside `allowed`.
    void ExpectObject(const Value& value, std::initializer_list<std::string_view> allowed);
    static const Value* Member(const Value& object, std::string_view key);

    std::string RequiredString(const Value& object, std::string_view key, std::size_t maxBytes);
    std::string OptionalString(const Value& object, std::string_view key, std::string_view fallback,
                               std::size_t maxBytes);
    // Finite and within [min, max].
    float RequiredNumber(const Value& object, std::string_view key, double min, double max);
    float OptionalNumber(const Value& object, std::string_view key, float fallback, double min, double max);
    bool OptionalBool(const Value& object, std::string_view key, bool fallback);
    // Null when absent; an array of at most maxCount entries otherwise.
    const Value* OptionalArray(const Value& object, std::string_view key, std::size_t maxCount);

    // Checks the value in the current scope.
    std::string AsString(const Value& value, std::size_t maxBytes);
    float AsNumber(const Value& value, double min, double max);
    bool AsBool(const Value& value);
    std::uint32_t AsColor(const Value& value);

private:
    std::string KeyPath() const;

    std::string fileName;
    std::vector<std::string> keys;
};
}  // namespace Kiv::Vui
