#pragma once
// Errors for look-ups that must not miss. They carry the texts that callers and logs expect from the
// engine's containers, whatever the standard library's own messages are.
namespace Kiv
{
// std::out_of_range "invalid unordered_map<K, T> key".
[[noreturn]] void ThrowInvalidKey();
// std::out_of_range "invalid vector subscript".
[[noreturn]] void ThrowInvalidSubscript();
// std::bad_variant_access whose text is "bad variant access".
[[noreturn]] void ThrowBadVariantAccess();
}  // namespace Kiv
