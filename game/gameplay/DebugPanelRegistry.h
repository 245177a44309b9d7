#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// The process-wide table of tuning panels: drawing functions grouped by category and panel name. Gameplay
// objects hand their panels in; a debug interface, where there is one, draws them from here.
class DebugPanelRegistry
{
public:
    using DrawFunction = std::function<void()>;
    using Category = std::unordered_map<std::string, DrawFunction>;

    // Creates the category and the entry when missing; the function replaces (and destroys) any earlier
    // one of the same category and name.
    static void Register(const std::string& category, const std::string& name, DrawFunction function);
    // Erases the entry when present. The category is created (empty) when it does not exist.
    static void Unregister(const std::string& category, const std::string& name);

    // Category name to its panels. Read it only while no panel is being registered.
    static std::unordered_map<std::string, Category> categories;

private:
    static std::mutex mutex;
};
