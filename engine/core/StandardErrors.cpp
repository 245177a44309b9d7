/*
 * Throws the container errors from one place, so their texts stay the same with every standard
 * library.
 */
#include "engine/core/StandardErrors.h"

#include <stdexcept>
#include <variant>

namespace Kiv
{
namespace
{
// Derives from the standard type, so handlers for std::bad_variant_access still catch it.
class BadVariantAccess final : public std::bad_variant_access
{
public:
    const char* what() const noexcept override { return "bad variant access"; }
};
}  // namespace

void ThrowInvalidKey()
{
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

void ThrowInvalidSubscript()
{
    throw std::out_of_range("invalid vector subscript");
}

void ThrowBadVariantAccess()
{
    throw BadVariantAccess();
}
}  // namespace Kiv
