#include "game/LoadGate.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/Logging.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LoadCancel.h"

namespace
{
// Set once at start-up, before any load; read by the loading threads.
std::uint64_t holdAt = 0;
const bool* closing = nullptr;
void (*tagRules)(Actor&) = nullptr;
std::thread::id mainThread;
// Each load runs on a thread of its own: its actors count from the first.
thread_local std::uint64_t actorsOfThisLoad = 0;

// How often a held load looks whether the game closes.
constexpr std::chrono::milliseconds ClosingPoll{5};
}  // namespace

void LoadGate::InstallFromEnvironment(const bool* cancel)
{
    const char* text = std::getenv(Variable);
    if (text == nullptr)
    {
        return;
    }
    std::size_t used = 0;
    const std::string value(text);
    const unsigned long long actor = value.empty() || value[0] == '-' ? 0 : std::stoull(value, &used);
    if (actor == 0 || used != value.size())
    {
        throw std::invalid_argument(std::string(Variable) + " must be a whole number from 1");
    }
    holdAt = actor;
    closing = cancel;
    mainThread = std::this_thread::get_id();
    Kiv::GameplayHooks hooks = Kiv::GetGameplayHooks();
    if (hooks.applyTagRules != &LoadGate::OnActor)
    {
        tagRules = hooks.applyTagRules;
        hooks.applyTagRules = &LoadGate::OnActor;
        Kiv::SetGameplayHooks(hooks);
    }
}

void LoadGate::OnActor(Actor& actor)
{
    if (std::this_thread::get_id() != mainThread && ++actorsOfThisLoad == holdAt)
    {
        KIV_LOG_INFO("Loading level held at actor {} until the game closes", holdAt);
        while (!Kiv::IsLoadCancelled(closing))
        {
            std::this_thread::sleep_for(ClosingPoll);
        }
    }
    if (tagRules != nullptr)
    {
        tagRules(actor);
    }
}
