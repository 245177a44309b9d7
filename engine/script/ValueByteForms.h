#pragma once
#include <cstdint>
#include <span>
#include <vector>

// Byte handlers of the script value types that do not use the raw fixed-size form.
namespace Kiv::Script
{
// "Boolean": one byte. Any non-zero byte reads as true, so a stored byte can never make an invalid bool;
// otherwise as the fixed-size form (no bytes: unchanged; more than one: false, ERANGE).
int DeserializeBool(std::span<const std::uint8_t> bytes, void* instance);

// References ("Actor", "Void", "CustomEventPtr"): written as the 64-bit address (0 for null), but a
// stored address never names a live object, so whatever is read back is null.
void SerializeReference(const void* instance, std::vector<std::uint8_t>& bytes);
int DeserializeReference(std::span<const std::uint8_t> bytes, void* instance);

// "String": the text's bytes, no terminator or length; reading takes the range exactly.
void SerializeString(const void* instance, std::vector<std::uint8_t>& bytes);
int DeserializeString(std::span<const std::uint8_t> bytes, void* instance);

// "Curve float": u32 version 1, f32 scale, u32 key count, then per key u32 position and f32 value.
// Reading clears the keys, keeps the curve's own scale and re-quantises each key's time to it.
void SerializeCurve(const void* instance, std::vector<std::uint8_t>& bytes);
int DeserializeCurve(std::span<const std::uint8_t> bytes, void* instance);

// "Float List": u32 element count, then the elements as f32. A range of any other length empties the
// list (the list object itself is never written over).
void SerializeFloatList(const void* instance, std::vector<std::uint8_t>& bytes);
int DeserializeFloatList(std::span<const std::uint8_t> bytes, void* instance);
}  // namespace Kiv::Script
