#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/world/Scene.h"
#include "game/gameplay/DebugPanelRegistry.h"

namespace
{
using GameTest::GameplayFixture;

using PlayerPanels = GameplayFixture;

const std::vector<std::pair<std::string, std::string>> Panels = {
    {"Player", "Jump"}, {"Player", "Movement"}, {"Camera", "Orbit"}};

bool Registered(const std::pair<std::string, std::string>& panel)
{
    const auto category = DebugPanelRegistry::categories.find(panel.first);
    return category != DebugPanelRegistry::categories.end() && category->second.contains(panel.second);
}

// The tuning panels draw the live components (a debug interface calls them every frame); once the level's
// actors are gone their panels are gone too, so nothing calls into a destroyed component.
TEST_F(PlayerPanels, ThePlayersAndTheOrbitsPanelsLiveAsLongAsTheirComponents)
{
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(2);

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 360);
    io.DeltaTime = FrameSeconds;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    for (const auto& panel : Panels)
    {
        ASSERT_TRUE(Registered(panel)) << panel.first << "/" << panel.second;
        ImGui::Begin(panel.second.c_str());
        DebugPanelRegistry::categories.at(panel.first).at(panel.second)();
        ImGui::End();
    }
    ImGui::Render();
    ImGui::DestroyContext();

    scene->Clear();  // destroys the player and the camera actor
    player = nullptr;
    camera = nullptr;
    for (const auto& panel : Panels)
    {
        EXPECT_FALSE(Registered(panel)) << panel.first << "/" << panel.second;
    }
}
}  // namespace
