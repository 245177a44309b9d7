/*
 * Gives look-ups by key one shared way to fail.
 */
#include "engine/script/ScriptErrors.h"

#include <stdexcept>

namespace Kiv::Script
{
void ThrowInvalidKey()
{
    throw std::out_of_range("invalid unordered_map<K, T> key");
}
}  // namespace Kiv::Script
