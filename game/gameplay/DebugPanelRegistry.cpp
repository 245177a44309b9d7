/*
 * Keeps drawing functions in a static two-level map, which both methods change under one mutex.
 * Each moves the outgoing function into a local that outlives the lock.
 */
#include "game/gameplay/DebugPanelRegistry.h"

#include <utility>

std::unordered_map<std::string, DebugPanelRegistry::Category> DebugPanelRegistry::categories;
std::mutex DebugPanelRegistry::mutex;

void DebugPanelRegistry::Register(const std::string& category, const std::string& name, DrawFunction function)
{
    DrawFunction replaced;
    {
        const std::lock_guard lock(mutex);
        DrawFunction& slot = categories[category][name];
        replaced = std::exchange(slot, std::move(function));
    }
    // The replaced function is destroyed here, outside the lock, since it may own state of its own.
}

void DebugPanelRegistry::Unregister(const std::string& category, const std::string& name)
{
    // Declared outside the locked block so that the erased function is destroyed after the unlock;
    // it stays empty when there is no such panel.
    DrawFunction removed;
    {
        const std::lock_guard lock(mutex);
        Category& panels = categories[category];
        if (const auto it = panels.find(name); it != panels.end())
        {
            removed = std::move(it->second);
            panels.erase(it);
        }
    }
}
