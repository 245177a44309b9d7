/*
 * Clears the text labels once a level's rescued count reaches its crewmate total, and does nothing
 * without both services.
 */
#include "game/LevelHints.h"

#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/DebugTextManager.h"
#include "game/progress/CrewmateManager.h"

void HideHintsOfFinishedLevel(const std::string& levelName)
{
    const auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    auto* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
    if (crewmates == nullptr || labels == nullptr)
    {
        return;
    }
    const int total = crewmates->GetLevelCrewmateCount(levelName);
    // Without the check for 0, a level with 0 of 0 rescued would pass as finished.
    if (total > 0 && static_cast<int>(crewmates->GetRescuedCount(levelName)) >= total)
    {
        labels->Clear();
    }
}
