/*
 * Holds one process-wide hook table; setting replaces it whole, and unset entries are null.
 */
#include "engine/world/level/GameplayHooks.h"

namespace Kiv
{
namespace
{
GameplayHooks installed;
}  // namespace

void SetGameplayHooks(const GameplayHooks& hooks)
{
    installed = hooks;
}

const GameplayHooks& GetGameplayHooks()
{
    return installed;
}
}  // namespace Kiv
