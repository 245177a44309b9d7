#pragma once
// Errors the scripting code raises for look-ups that must not miss (programming errors, not bad input).
namespace Kiv::Script
{
// Throws std::out_of_range with the text "invalid unordered_map<K, T> key".
[[noreturn]] void ThrowInvalidKey();
}  // namespace Kiv::Script
