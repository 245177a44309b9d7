// The game's interface file: its view model at start-up (a golden dump), the kind of every property the
// game binds, and the rules the game relies on (start menu, new game through the transition, level choice,
// pause held by the menus, dialogue lock, options), driven by pointer input and by writes as the game makes
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "InterfaceTestSupport.h"
#include "engine/render/rive/RiveValues.h"
#include "platform/vui/FileModel.h"
#include "platform/vui/PropertyInstance.h"
#include "platform/vui/ViewModelInstance.h"

namespace
{
using Kiv::Vui::PropertyInstance;
using Kiv::Vui::PropertyKind;

// Pages and overlays of the file's enums.
constexpr std::uint32_t Initial = 0, InGame = 1, Loading = 2, End = 4;
constexpr std::uint32_t NoOverlay = 0, Options = 1, NewGame = 2, Levels = 3;

// What the change callbacks saw, in order.
std::vector<float> levelRequests;
std::vector<bool> safePoints;
void RecordLevel(PropertyInstance&, float value)
{
    levelRequests.push_back(value);
}
void RecordSafePoint(PropertyInstance&, bool value)
{
    safePoints.push_back(value);
}

class InterfaceFile : public GameInterfaceTest::InterfaceScene
{
protected:
    InterfaceFile()
    {
        levelRequests.clear();
        safePoints.clear();
    }

    std::string Dump() const
    {
        std::ostringstream out;
        DumpViewModelInstance(*Handle().GetInstance(), 0, out);
        return out.str();
    }
    bool Bool(const char* path) const { return GetBoolValue(Property(path)); }
    float Number(const char* path) const { return GetNumberValue(Property(path)); }
    std::uint32_t Enum(const char* path) const { return GetEnumIndex(Property(path)); }
    // Past the start menu's key prompt.
    void ShowStartButtons() const
    {
        FireTrigger(Property("pStartMenu/continue"));
        Advance();
    }
};

TEST_F(InterfaceFile, TheViewModelAtStartUpMatchesItsGoldenDump)
{
    ASSERT_NE(scene->GetViewModelHandle(), nullptr);
    const std::string path = std::string(std::getenv("KIV_SOURCE_DIR")) +
                             "/tests/game/interface/reference/qz_interface_viewmodel.txt";
    const std::string dump = Dump();
    if (std::getenv("KIV_UPDATE_REFERENCE_TEXTS") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << dump;
        FAIL() << "wrote " << path << "; look at it, then run again without KIV_UPDATE_REFERENCE_TEXTS";
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dump, golden);
    // Its first advance changes no value.
    Advance();
    EXPECT_EQ(Dump(), golden);
}

TEST_F(InterfaceFile, EveryPropertyTheGameBindsIsThereWithItsKind)
{
    const std::string dialogue = "pGameView/pDialogueOverlay/";
    const std::string hud = "pGameView/pCollectibleHUD/";
    const std::vector<std::pair<std::string, PropertyKind>> rows = {
        {"pStopEngine", PropertyKind::Boolean},
        {"pStartMenu/continue", PropertyKind::Trigger},
        {"gpGlobalValues/levelIndex", PropertyKind::Number},
        {"gpGlobalValues/pleasePause", PropertyKind::Boolean},
        {"currentPage", PropertyKind::Enum},
        {"overlayPage", PropertyKind::Enum},
        {"transitionSafeToDisplayContent", PropertyKind::Boolean},
        {"pOptionsView/pOptionsToggleWindowMode/isActive", PropertyKind::Boolean},
        {"pOptionsView/pOptionsMusicVolume/value", PropertyKind::Number},
        {"pOptionsView/pOptionsSFXVolume/value", PropertyKind::Number},
        {"pOptionsView/pOptionsMouseSensitivity/value", PropertyKind::Number},
        {hud + "showLaunchDetails", PropertyKind::Boolean},
        {hud + "pCollectibleState/totalCrewmateCount", PropertyKind::Number},
        {hud + "pCollectibleState/currentTotalCrewmateCount", PropertyKind::Number},
        {hud + "pCollectibleState/totalScrapCount", PropertyKind::Number},
        {hud + "pCollectibleState/currentTotalScrapCount", PropertyKind::Number},
        {hud + "pLaunchProgressOverlay/totalProgress", PropertyKind::Number},
        {hud + "pLaunchProgressOverlay/pCrewmateProgress/progress", PropertyKind::Number},
        {hud + "pLaunchProgressOverlay/pScrapProgress/progress", PropertyKind::Number},
        {dialogue + "nameString", PropertyKind::String},
        {dialogue + "dialogueString", PropertyKind::String},
        {dialogue + "showDialogue", PropertyKind::Trigger},
        {dialogue + "continueDialogue", PropertyKind::Trigger},
        {dialogue + "hasNext", PropertyKind::Boolean},
        {dialogue + "dialogueLocked", PropertyKind::Boolean},
        {"pGameView/pJetpackUnlockOverlay/playJetpackUnlockOverlay", PropertyKind::Trigger},
        {"pCircleTransition/isVisible", PropertyKind::Boolean},
        {"pAudio/iaBlip", PropertyKind::Trigger},
        {"pAudio/iaDialogueEnter", PropertyKind::Trigger},
        {"pAudio/iaHover", PropertyKind::Trigger},
        {"pAudio/iaStart", PropertyKind::Trigger},
        {"pAudio/iaEnter", PropertyKind::Trigger},
        {"pAudio/iaBack", PropertyKind::Trigger},
        {"pAudio/iaDismiss", PropertyKind::Trigger},
        {"pAudio/iaToggle", PropertyKind::Trigger},
    };
    for (const auto& [path, kind] : rows)
    {
        const Kiv::RiveProperty* property = Handle().GetProperty(path);
        ASSERT_NE(property, nullptr) << path;
        EXPECT_EQ(property->property->Kind(), kind) << path;
    }
    EXPECT_NE(Handle().GetViewModel("pGameView/pCollectibleHUD"), nullptr);
    EXPECT_NE(Handle().GetViewModel("pGameView/pDialogueOverlay"), nullptr);
    // The pages and overlays the game sets or tests by index.
    EXPECT_GE(Property("currentPage")->property->Enum()->values.size(), 5u);
    EXPECT_GE(Property("overlayPage")->property->Enum()->values.size(), 3u);
    // The values the game's start-up depends on: paused until the game page, the dialogue locked until
    // shown, and a sensitivity slider that the game's starting value changes.
    EXPECT_TRUE(Bool("gpGlobalValues/pleasePause"));
    EXPECT_TRUE(Bool("pGameView/pDialogueOverlay/dialogueLocked"));
    EXPECT_NE(Number("pOptionsView/pOptionsMouseSensitivity/value"), 0.7f);
}

TEST_F(InterfaceFile, TheStartMenuWaitsForContinueAndAClickAtTheOriginChangesNothing)
{
    Advance();
    // While input is off the scene still takes clicks, at the origin: nothing there reacts, on any page.
    for (const std::uint32_t page : {Initial, InGame, Loading, End})
    {
        SetEnumIndex(Property("currentPage"), page);
        Advance();
        const std::string before = Dump();
        Click(0.0f, 0.0f);
        EXPECT_EQ(Dump(), before) << "page " << page;
    }
    SetEnumIndex(Property("currentPage"), Initial);
    Advance();
    // The buttons are not there before "continue": a click where New game will be does nothing.
    Click(400, 218);
    EXPECT_EQ(Enum("overlayPage"), NoOverlay);
    EXPECT_FALSE(Bool("pStartMenu/showButtons"));
    const std::uint32_t starts = Property("pAudio/iaStart")->property->GetTriggerCount();
    ShowStartButtons();
    EXPECT_TRUE(Bool("pStartMenu/showButtons"));
    EXPECT_EQ(Property("pAudio/iaStart")->property->GetTriggerCount(), starts + 1);
    // A second "continue" (every key release fires it) changes nothing more.
    ShowStartButtons();
    EXPECT_EQ(Property("pAudio/iaStart")->property->GetTriggerCount(), starts + 1);
    // Quit.
    Click(400, 362);
    EXPECT_TRUE(Bool("pStopEngine"));
}

TEST_F(InterfaceFile, NewGameReportsTheSafePointAndChoosesTheHubInOneAdvance)
{
    Property("gpGlobalValues/levelIndex")->property->SetCallback(&RecordLevel);
    Property("transitionSafeToDisplayContent")->property->SetCallback(&RecordSafePoint);
    ShowStartButtons();
    Click(400, 218);
    EXPECT_EQ(Enum("overlayPage"), NewGame);
    EXPECT_TRUE(safePoints.empty());
    // Up to just before the middle of the transition: nothing reported yet.
    Advance(0.5f);
    EXPECT_TRUE(safePoints.empty());
    EXPECT_TRUE(levelRequests.empty());
    // The middle: the safe point and the hub (index 1) come in the same advance, the new-game overlay still
    // open (the game starts a new game only then).
    Advance(0.15f);
    EXPECT_EQ(safePoints, std::vector<bool>{true});
    EXPECT_EQ(levelRequests, std::vector<float>{1.0f});
    EXPECT_EQ(Enum("overlayPage"), NewGame);
    // The end: both reset.
    Advance(0.6f);
    EXPECT_EQ(safePoints, (std::vector<bool>{true, false}));
    EXPECT_EQ(Enum("overlayPage"), NoOverlay);
    EXPECT_FALSE(Bool("transitionSafeToDisplayContent"));
}

TEST_F(InterfaceFile, ChoosingALevelAlwaysChangesTheIndexEvenForTheSameLevel)
{
    Property("gpGlobalValues/levelIndex")->property->SetCallback(&RecordLevel);
    ShowStartButtons();
    struct Row
    {
        float x, y;  // the level's button
        std::vector<float> requests;
    };
    // The first choice of the hub writes 0 (no change from the start) then 1; every later choice, of the
    // same level or another, reports 0 then the level.
    const Row rows[] = {{400, 178, {1}}, {400, 178, {0, 1}}, {400, 226, {0, 2}}, {400, 226, {0, 2}}};
    for (const Row& row : rows)
    {
        levelRequests.clear();
        Click(400, 266);  // Choose level
        ASSERT_EQ(Enum("overlayPage"), Levels);
        Click(row.x, row.y);
        EXPECT_EQ(levelRequests, row.requests);
        EXPECT_EQ(Enum("overlayPage"), NoOverlay);
    }
    // Back closes the list without a choice.
    levelRequests.clear();
    Click(400, 266);
    Click(400, 318);
    EXPECT_EQ(Enum("overlayPage"), NoOverlay);
    EXPECT_TRUE(levelRequests.empty());
}

TEST_F(InterfaceFile, TheMenusHoldThePauseAndTheGamePageReleasesIt)
{
    struct Step
    {
        std::uint32_t page;
        bool pleasePause;
    };
    // Written by the game as it does: the loading page and the game page, the end page, back to the menu.
    const Step steps[] = {{Loading, true}, {InGame, false}, {End, true}, {Initial, true}, {InGame, false}};
    for (const Step& step : steps)
    {
        SetEnumIndex(Property("currentPage"), step.page);
        Advance();
        EXPECT_EQ(Bool("gpGlobalValues/pleasePause"), step.pleasePause) << "page " << step.page;
    }
    // In game the pause menu resumes; Main menu goes through the end page (the game loads the menu level
    // there) to the start menu, paused.
    std::vector<std::uint32_t> pages;
    static std::vector<std::uint32_t>* seen;
    seen = &pages;
    Property("currentPage")
        ->property->SetCallback([](PropertyInstance&, std::uint32_t value) { seen->push_back(value); });
    SetBoolValue(Property("gpGlobalValues/pleasePause"), true);
    Advance();
    Click(400, 198);
    EXPECT_FALSE(Bool("gpGlobalValues/pleasePause"));
    SetBoolValue(Property("gpGlobalValues/pleasePause"), true);
    Advance();
    Click(400, 294);
    EXPECT_EQ(pages, (std::vector<std::uint32_t>{End, Initial}));
    EXPECT_EQ(Enum("currentPage"), Initial);
    EXPECT_TRUE(Bool("gpGlobalValues/pleasePause"));
    // The end page's button leads back to the start menu.
    SetEnumIndex(Property("currentPage"), End);
    Advance();
    Click(400, 298);
    EXPECT_EQ(Enum("currentPage"), Initial);
}

TEST_F(InterfaceFile, TheDialogueOverlayIsUnlockedOnlyWhileItShows)
{
    const char* const locked = "pGameView/pDialogueOverlay/dialogueLocked";
    const char* const open = "pGameView/pDialogueOverlay/isOpen";
    SetEnumIndex(Property("currentPage"), InGame);
    Advance();
    // A jump release with nothing shown leaves it locked.
    SetBoolValue(Property("pGameView/pDialogueOverlay/hasNext"), false);
    FireTrigger(Property("pGameView/pDialogueOverlay/continueDialogue"));
    Advance();
    EXPECT_TRUE(Bool(locked));
    // Shown: unlocked; pages with a successor keep it open, the last one closes and locks it.
    FireTrigger(Property("pGameView/pDialogueOverlay/showDialogue"));
    Advance();
    EXPECT_FALSE(Bool(locked));
    EXPECT_TRUE(Bool(open));
    const bool successors[] = {true, true, false};
    for (const bool hasNext : successors)
    {
        SetBoolValue(Property("pGameView/pDialogueOverlay/hasNext"), hasNext);
        FireTrigger(Property("pGameView/pDialogueOverlay/continueDialogue"));
        Advance();
        EXPECT_EQ(Bool(locked), !hasNext);
        EXPECT_EQ(Bool(open), hasNext);
    }
}

// Each slider has eleven steps: tenths of its full value (1 for the volumes; 1.4 for the mouse sensitivity,
// so that the game's starting 0.7 lies in the middle and the top step turns the camera four times as fast).
TEST_F(InterfaceFile, OptionsSetTheSlidersInTenthsAndToggleTheWindowMode)
{
    ShowStartButtons();
    Click(400, 314);
    ASSERT_EQ(Enum("overlayPage"), Options);
    struct Row
    {
        const char* path;
        float top;   // the slider's row
        float full;  // the top step's value
    };
    const Row sliders[] = {{"pOptionsView/pOptionsMusicVolume/value", 110, 1.0f},
                           {"pOptionsView/pOptionsSFXVolume/value", 170, 1.0f},
                           {"pOptionsView/pOptionsMouseSensitivity/value", 230, 1.4f}};
    for (const Row& slider : sliders)
    {
        for (const int step : {0, 3, 5, 10})
        {
            Click(220.0f + 30.0f * static_cast<float>(step) + 15.0f, slider.top + 32.0f);
            EXPECT_FLOAT_EQ(Number(slider.path), slider.full * static_cast<float>(step) / 10.0f)
                << slider.path;
        }
    }
    const char* const windowMode = "pOptionsView/pOptionsToggleWindowMode/isActive";
    const bool before = Bool(windowMode);
    Click(233, 308);
    EXPECT_NE(Bool(windowMode), before);
    Click(233, 308);
    EXPECT_EQ(Bool(windowMode), before);
    Click(400, 368);
    EXPECT_EQ(Enum("overlayPage"), NoOverlay);
}
}  // namespace
