/*
 * Ties the splash and the interface scene to the game in both directions. Changes of interface
 * properties reach plain callbacks, which raise events or call a service; listeners subscribed in
 * InitializeRive answer those events and also write game progress back into the properties. The
 * order of the set-up matters: pages and window mode get their starting values before their
 * callbacks, so the set-up does not count as a player's choice. The listeners keep raw property
 * pointers found once at set-up, so they depend on interfaceScene staying loaded. Counter events
 * only mark the HUD as changed, and LogHudIfChanged writes the values out later.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/core/input/Input.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/render/video/VideoManager.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "game/InterfaceProperty.h"
#include "game/RivePassiveHandler.h"
#include "game/gameplay/InterfacePanels.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/PropertyInstance.h"

namespace
{
// Most key listeners below skip Pressed and so act when the key comes up; the full-screen listener
// skips Released instead.
constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;
// Page and overlay numbers are enum indices in the interface's view model, so a change of order
// there has to be followed here.
constexpr std::uint32_t InitialPage = 0;
constexpr std::uint32_t InGamePage = 1;
constexpr std::uint32_t InterfaceOwnedPage = 3;
constexpr std::uint32_t EndPage = 4;
constexpr std::uint32_t NoOverlay = 0;
constexpr std::uint32_t FirstOverlay = 1;
constexpr float MaxMusicTrack = 5.0f;
constexpr std::uint32_t IntroEndSound = 20;

// Without an audio service this does nothing, so callers need no check of their own.
void SetGlobalParameter(const char* name, float value)
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetGlobalParameter(name, value);
    }
}

// The menu's cursor (drawn at the input service's pointer) starts at the window's centre, not where the
// captured mouse's motion in play left the pointer.
void CentreMenuCursor()
{
    if (Kiv::Input* input = Kiv::ServiceRegistry::Get<Kiv::Input>())
    {
        input->CentrePointer();
    }
}

// Change callbacks (plain functions: what they need comes from the services).
void OnSplashFinished(Kiv::Vui::PropertyInstance&, float value)
{
    // Only a value of exactly 1 gives true, and the listener ends the splash on true alone; a
    // value such as 0.5 raises the event without effect.
    Kiv::Event::Dispatch(RiveEvent::REnableCursorAction{value == 1.0f});
}

void OnStopEngine(Kiv::Vui::PropertyInstance&, bool value)
{
    Kiv::Event::Dispatch(RiveEvent::RStopEngine{value});
}

void OnCurrentPage(Kiv::Vui::PropertyInstance&, std::uint32_t page)
{
    KIV_LOG_INFO("Interface page {}", page);
    // The end page returns the game to the menu level.
    if (page == EndPage)
    {
        CentreMenuCursor();
        // OnRequestBeginLoadLevel receives this; NoLevel as the previous level means that there is
        // no level the player returns from.
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{0, GameEvent::NoLevel, false});
    }
}

void OnLevelChosen(Kiv::Vui::PropertyInstance&, float value)
{
    const Kiv::LevelManager* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    const std::int32_t current = levels != nullptr ? levels->GetCurrentLevelIndex() : 0;
    // Truncated towards zero; a value outside the integers' range is no level.
    const float whole = std::trunc(value);
    // The bound of 2.0e9 lies below the largest 32-bit integer, 2147483647, so the cast is always
    // defined. For example 2.7 becomes level 2, while 3.0e9, infinity and NaN become NoLevel.
    const std::int32_t target = std::isfinite(whole) && std::fabs(whole) < 2.0e9f
                                    ? static_cast<std::int32_t>(whole)
                                    : GameEvent::NoLevel;
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{target, current, true});
}

// The option stands for full screen: a change requests that mode for the end of the frame.
void OnWindowModeChosen(Kiv::Vui::PropertyInstance&, bool fullscreen)
{
    GraphicsEngine::GetInstance().SetFullscreen(fullscreen);
}

// First step of a pause chosen in the interface: the property changes, this raises RSetPause, and
// its listener calls SetPaused.
void OnPleasePause(Kiv::Vui::PropertyInstance&, bool value)
{
    Kiv::Event::Dispatch(RiveEvent::RSetPause{value});
}
}  // namespace

void Game::InitializeRive()
{
    // 1-3: the splash, then the interface behind it; both without pointer input, the cursor drawn by the
    // interface.
    interfaceVisible = true;
    splashScene = std::make_unique<Kiv::RiveScene>();
    splashScene->Load("Rive/splash.riv");
    splashScene->SetInputEnabled(false);
    interfaceScene = std::make_unique<Kiv::RiveScene>();
    interfaceScene->Load("Rive/qz_interface.riv");
    SDL_ShowCursor(SDL_DISABLE);
    splashShowing = true;
    ignoreAnyKey = true;
    // EndSplash turns the input on, so until then a click on the splash does not press a button of
    // the menu behind it.
    interfaceScene->SetInputEnabled(false);
    Kiv::RiveViewModelHandle* interface = interfaceScene->GetViewModelHandle();
    Kiv::RiveViewModelHandle* splash = splashScene->GetViewModelHandle();
    // Set-up goes on after the message, so the lookups below must cope with a missing view model;
    // the direct ones test for it and yield a null property.
    if (interface == nullptr)
    {
        KIV_LOG_ERROR("The interface has no view model: menus, HUD and pause are not bound to the game");
    }

    // 4.
    Subscribe<EngineInputEvent::DebugToggleInterfaceVisibility>(
        [this](const EngineInputEvent::DebugToggleInterfaceVisibility& event)
        {
            if (event.value.state == Pressed)
            {
                return;
            }
            interfaceVisible = !interfaceVisible;
            // Pointer input follows visibility, otherwise a hidden menu would still take clicks.
            interfaceScene->SetInputEnabled(interfaceVisible);
        });
    // 5-6: the splash's end and the interface's quit.
    if (Kiv::RiveProperty* finish = splash != nullptr ? splash->GetProperty("finish") : nullptr)
    {
        SetPropertyCallback(finish, &OnSplashFinished);
    }
    // The splash's callback is a plain function that does not know the game, so the end of the
    // splash arrives here as an event.
    Subscribe<RiveEvent::REnableCursorAction>(
        [this](const RiveEvent::REnableCursorAction& event)
        {
            if (event.myValue)
            {
                EndSplash();
            }
        });
    if (Kiv::RiveProperty* stop = interface != nullptr ? interface->GetProperty("pStopEngine") : nullptr)
    {
        SetPropertyCallback(stop, &OnStopEngine);
    }
    Subscribe<RiveEvent::RStopEngine>([this](const RiveEvent::RStopEngine&) { stopRequested = true; });
    // 7-8: any key continues from the start menu (not before the interface's first frame); Dismiss ends
    // the splash.
    Kiv::RiveProperty* startMenuContinue =
        interface != nullptr ? interface->GetProperty("pStartMenu/continue") : nullptr;
    Subscribe<EngineInputEvent::AnyKeyInput>(
        [this, startMenuContinue](const EngineInputEvent::AnyKeyInput& event)
        {
            // The page is not looked at here: the trigger fires for any key, whatever the
            // interface shows, once ignoreAnyKey is off.
            if (event.value.state != Pressed && !ignoreAnyKey && startMenuContinue != nullptr)
            {
                FireTrigger(startMenuContinue);
            }
        });
    // Dismiss has a second listener further down for the pause. This one still runs long after the
    // splash is gone, so EndSplash has to bear repeated calls.
    Subscribe<GameInputEvent::ActionDismiss>(
        [this](const GameInputEvent::ActionDismiss& event)
        {
            if (event.value.state != Pressed)
            {
                EndSplash();
            }
        });

    // 9: the pages. The overlay is opened and closed once around one advance of the artboard, so its
    // bindings start from a settled state; only then do the page and the level choice get their callbacks.
    Kiv::RiveProperty* levelIndex = FindInterfaceProperty(interface, "gpGlobalValues/levelIndex");
    // The paths name properties of the interface file's view model, with a slash before each
    // nested name; a rename in that file must be repeated here.
    Kiv::RiveProperty* currentPage = FindInterfaceProperty(interface, "currentPage");
    Kiv::RiveProperty* overlayPage = FindInterfaceProperty(interface, "overlayPage");
    SetEnumIndex(overlayPage, FirstOverlay);
    if (interfaceScene->GetArtboard() != nullptr)
    {
        interfaceScene->GetArtboard()->ApplyBindings();
    }
    SetEnumIndex(overlayPage, NoOverlay);
    SetEnumIndex(currentPage, InitialPage);
    // Attached only after the first page is written and the bindings are applied, so neither the
    // starting page nor a level index settled by the bindings starts a load.
    SetPropertyCallback(currentPage, &OnCurrentPage);
    SetPropertyCallback(levelIndex, &OnLevelChosen);

    // 10: the window mode. The option means full screen; it starts as the window is, and the full-screen
    // key (whose engine listener toggles the window after this one) sets it to the mode the window is
    // about to take, without requesting that mode a second time.
    Kiv::RiveProperty* windowMode =
        FindInterfaceProperty(interface, "pOptionsView/pOptionsToggleWindowMode/isActive");
    SetBoolValue(windowMode, !GraphicsEngine::GetInstance().IsWindowed());
    SetPropertyCallback(windowMode, &OnWindowModeChosen);
    Subscribe<EngineInputEvent::WindowFullscreenToggle>(
        [windowMode](const EngineInputEvent::WindowFullscreenToggle& event)
        {
            if (event.value.state == Released || windowMode == nullptr || windowMode->property == nullptr)
            {
                return;
            }
            // With the callback still attached, writing the option would request a mode in
            // addition to the toggle that the engine's own listener is about to make.
            windowMode->property->ClearCallback();
            // The window has not toggled yet, so its present state is the opposite of the coming
            // one: windowed now reads true, and true means full screen for the option. If the
            // engine's listener ran first, the option would show the wrong mode.
            SetBoolValue(windowMode, GraphicsEngine::GetInstance().IsWindowed());
            windowMode->property->SetCallback(&OnWindowModeChosen);
        });

    // 11.
    Subscribe<GameEvent::RequestBeginLoadLevel>(this, &Game::OnRequestBeginLoadLevel);
    // A finished load moves the interface to the game page, with two exceptions: level 0 keeps the
    // menu's page, and page 3 is left for the interface to change. Level 2 loaded from page 0
    // therefore ends on page 1, but from page 3 it stays on 3.
    Subscribe<GameEvent::LoadLevelComplete>(
        [currentPage](const GameEvent::LoadLevelComplete&)
        {
            const Kiv::LevelManager* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
            if (levels != nullptr && levels->GetCurrentLevelIndex() != 0 &&
                GetEnumIndex(currentPage) != InterfaceOwnedPage)
            {
                SetEnumIndex(currentPage, InGamePage);
            }
        });
    Subscribe<GameEvent::StartGame>(this, &Game::OnStartGame);
    Subscribe<Kiv::Event::VideoStatusEvent>(
        [this, currentPage](const Kiv::Event::VideoStatusEvent& event)
        {
            if (event.videoName == "Outro" && event.status == 1)
            {
                paused = true;
                SetGlobalParameter("Lowpass", 1.0f);
                // OnCurrentPage answers this page as well: it centres the cursor and raises a
                // request for level 0.
                SetEnumIndex(currentPage, EndPage);
                // Selecting the level changes what a running load reads, so it waits for that load.
                WhenNoLoadInFlight(
                    [this]
                    {
                        // Choosing comes before requesting, because the choice applies the level's
                        // look and opens the record of refused files that belongs to the coming
                        // load.
                        ChooseLevel(0);
                        RequestLevelLoad(false);
                    });
            }
            else if (event.videoName == "Outro" && event.status == 2 && GetEnumIndex(currentPage) == EndPage)
            {
                CentreMenuCursor();  // the end page shows from here on; the mouse may have moved meanwhile
            }
            else if (event.videoName == "Intro" && event.status == 2)
            {
                // Makes up for the track that the load listener below leaves alone while this
                // video plays.
                SetGlobalParameter("Track", 1.0f);
                if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
                {
                    audio->PlayOneShot(IntroEndSound);
                }
            }
        });
    // Sets the music track for the loaded level, except during the intro video, when the video
    // listener above chooses the track at its end instead.
    Subscribe<GameEvent::LoadLevelComplete>(
        [](const GameEvent::LoadLevelComplete&)
        {
            const Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>();
            if (videos != nullptr && videos->GetCurrentName() == "Intro" &&
                videos->GetState() == VideoState::Playing)
            {
                return;
            }
            const Kiv::LevelManager* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
            const std::int32_t index = levels != nullptr ? levels->GetCurrentLevelIndex() : 0;
            // The level index is the track number up to 5: level 3 gives track 3 and level 7 gives
            // track 5. Without a level manager the index counts as 0.
            SetGlobalParameter("Track", std::min(static_cast<float>(index), MaxMusicTrack));
        });

    // 12: the HUD.
    Kiv::RiveProperty* crewTotal =
        FindInterfaceProperty(interface, "pGameView/pCollectibleHUD/pCollectibleState/totalCrewmateCount");
    Kiv::RiveProperty* crewCount = FindInterfaceProperty(
        interface, "pGameView/pCollectibleHUD/pCollectibleState/currentTotalCrewmateCount");
    Kiv::RiveProperty* scrapTotal =
        FindInterfaceProperty(interface, "pGameView/pCollectibleHUD/pCollectibleState/totalScrapCount");
    Kiv::RiveProperty* scrapCount = FindInterfaceProperty(
        interface, "pGameView/pCollectibleHUD/pCollectibleState/currentTotalScrapCount");
    Kiv::RiveProperty* totalProgress =
        FindInterfaceProperty(interface, "pGameView/pCollectibleHUD/pLaunchProgressOverlay/totalProgress");
    Kiv::RiveProperty* crewProgress = FindInterfaceProperty(
        interface, "pGameView/pCollectibleHUD/pLaunchProgressOverlay/pCrewmateProgress/progress");
    Kiv::RiveProperty* scrapProgress = FindInterfaceProperty(
        interface, "pGameView/pCollectibleHUD/pLaunchProgressOverlay/pScrapProgress/progress");
    Subscribe<GameEvent::UpdateCollectibleProgress>(
        [this, scrapProgress, crewProgress, totalProgress](const GameEvent::UpdateCollectibleProgress& event)
        {
            SetNumberValue(scrapProgress, event.myProgress);
            // The overall progress is the mean of both parts, and the part that did not change is
            // read back from the interface, so the game keeps no copy. With crewmates at 0.2 and
            // scrap arriving at 0.6, the total becomes 0.4.
            SetNumberValue(totalProgress, (GetNumberValue(crewProgress) + event.myProgress) * 0.5f);
            hudReport.changed = true;
        });
    Subscribe<GameEvent::UpdateCrewmateProgress>(
        [this, scrapProgress, crewProgress, totalProgress](const GameEvent::UpdateCrewmateProgress& event)
        {
            SetNumberValue(crewProgress, event.myProgress);
            // The mirror case: the scrap part is read back and the crewmate part comes from the
            // event, so the total is the same whichever of the two arrives last.
            SetNumberValue(totalProgress, (GetNumberValue(scrapProgress) + event.myProgress) * 0.5f);
            hudReport.changed = true;
        });
    // This and the next three listeners each copy one count into its own property; totals and
    // collected counts come separately, so one may briefly be newer than the other.
    Subscribe<RiveEvent::SetTotalCollectibles>(
        [this, scrapTotal](const RiveEvent::SetTotalCollectibles& event)
        {
            SetNumberValue(scrapTotal, event.myCount);
            hudReport.changed = true;
        });
    Subscribe<RiveEvent::SetCollectedCollectibles>(
        [this, scrapCount](const RiveEvent::SetCollectedCollectibles& event)
        {
            SetNumberValue(scrapCount, event.myCount);
            hudReport.changed = true;
        });
    Subscribe<RiveEvent::SetCollectedCrewmates>(
        [this, crewCount](const RiveEvent::SetCollectedCrewmates& event)
        {
            SetNumberValue(crewCount, event.myCount);
            hudReport.changed = true;
        });
    Subscribe<RiveEvent::SetTotalCrewmates>(
        [this, crewTotal](const RiveEvent::SetTotalCrewmates& event)
        {
            SetNumberValue(crewTotal, event.myCount);
            hudReport.changed = true;
        });
    // The values follow the field order of HudReport. The five pointers have the same type, so two
    // swapped ones would still compile and log the wrong counter. The final false also drops any
    // change marked during set-up.
    hudReport = {scrapCount, scrapTotal, crewCount, crewTotal, totalProgress, false};

    // 13-14: the pause, asked for by the interface or by Dismiss in game.
    Kiv::RiveProperty* pleasePause = FindInterfaceProperty(interface, "gpGlobalValues/pleasePause");
    SetPropertyCallback(pleasePause, &OnPleasePause);
    Subscribe<RiveEvent::RSetPause>([this](const RiveEvent::RSetPause& event) { SetPaused(event.myValue); });
    Subscribe<GameInputEvent::ActionDismiss>(
        [this, currentPage, overlayPage, pleasePause](const GameInputEvent::ActionDismiss& event)
        {
            // Dismiss concerns the pause only on the game page; on other pages this listener
            // leaves it to the interface.
            if (event.value.state == Pressed || GetEnumIndex(currentPage) != InGamePage)
            {
                return;
            }
            // An open overlay uses up this Dismiss: it closes and the pause stays as it is, so
            // pausing or resuming takes another one.
            if (GetEnumIndex(overlayPage) != NoOverlay)
            {
                SetEnumIndex(overlayPage, NoOverlay);
                return;
            }
            // The new state is derived from the interface's property and not from the game's
            // paused flag, so the menu and the game end up agreeing even if they differed before.
            const bool pause = !GetBoolValue(pleasePause);
            // Writing the property lets the interface show or hide its pause view; its callback
            // asks for the same state that is set directly below, so both ways lead to one result.
            SetBoolValue(pleasePause, pause);
            SetPaused(pause);
        });

    // 15-17.
    SetPaused(true);
    PassiveHandler::RivePassiveHandler::Initialize(*interfaceScene);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::DebugTextManager>());
    // The registry took ownership in the line above, so the manager is fetched back from it to be
    // initialized.
    Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>()->Initialize("Rive/debugtext.riv", "text");
    // Where the interface's panels cover the picture, for what frames something for the player (the ship
    // while it speaks); this game's interface replaces any other's.
    Kiv::ServiceRegistry::Register(
        std::make_unique<InterfacePanels>(interfaceScene->GetArtboard() != nullptr
                                              ? InterfacePanels::Of(*interfaceScene->GetArtboard())
                                              : InterfacePanels{}),
        true);
}

// Several counter events between two calls give a single line. The numbers are read from the
// interface's properties and not from the events, so the line shows what the HUD really holds.
void Game::LogHudIfChanged()
{
    if (!hudReport.changed)
    {
        return;
    }
    // Cleared before the values are read, so only an event that comes later causes another line.
    hudReport.changed = false;
    KIV_LOG_INFO("HUD: scrap {} of {}, crewmates {} of {}, launch progress {:.3f}",
                 GetNumberValue(hudReport.scrapCount), GetNumberValue(hudReport.scrapTotal),
                 GetNumberValue(hudReport.crewCount), GetNumberValue(hudReport.crewTotal),
                 GetNumberValue(hudReport.progress));
}

void Game::EndSplash()
{
    // Only the flag changes and the splash scene stays alive, so a call that comes out of one of
    // that scene's own property callbacks does not destroy it midway.
    splashShowing = false;
    // The interface scene exists only once InitializeRive has made it; before that there is no
    // input to turn on.
    if (interfaceScene)
    {
        interfaceScene->SetInputEnabled(true);
    }
}
