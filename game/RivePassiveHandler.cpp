/*
 * Connects the interface scene and the game in both directions: game events write properties or
 * fire triggers, and property changes call back into audio and events. Initialize looks the
 * properties up once, and its listeners capture the raw pointers, which is why Shutdown has to run
 * while the scene still exists. Each subscription leaves an unsubscribe function in one list
 * guarded by a mutex, and Shutdown empties it; the property callbacks are not in that list. A new
 * game takes a detour through the event system: a property callback raises RTransitionOver, and
 * its listener decides whether to start.
 */
#include "game/RivePassiveHandler.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/render/video/VideoManager.h"
#include "game/InterfaceProperty.h"
#include "game/gameplay/dialogue/DialogueController.h"

namespace PassiveHandler
{
namespace
{
constexpr std::uint32_t NewGameOverlay = 2;
constexpr std::uint8_t Pressed = 1;

// Ends one subscription.
std::mutex subscriptionsMutex;
std::vector<std::function<void()>> subscriptions;

// The lambda carries the type T, so one list can end subscriptions to different events. It
// captures only the address and does not keep the listener alive itself.
template <typename T>
void Keep(const std::shared_ptr<Kiv::EventListener<T>>& listener)
{
    if (listener == nullptr)
    {
        return;
    }
    std::lock_guard lock(subscriptionsMutex);
    subscriptions.emplace_back([raw = listener.get()] { Kiv::Event::Unsubscribe<T>(raw); });
}

template <typename T, typename Callable>
void Listen(Callable&& callable)
{
    Keep<T>(Kiv::Event::Subscribe<T>(std::forward<Callable>(callable)));
}

// Copied into each dialogue listener, because the local in Initialize is gone by the time an event
// arrives. A member stays null when the file lacks its property.
struct DialogueOverlay
{
    Kiv::RiveProperty* nameString = nullptr;
    Kiv::RiveProperty* dialogueString = nullptr;
    Kiv::RiveProperty* showDialogue = nullptr;
    Kiv::RiveProperty* continueDialogue = nullptr;
    Kiv::RiveProperty* hasNext = nullptr;
    Kiv::RiveProperty* dialogueLocked = nullptr;
};

void ShowDialogue(const DialogueOverlay& overlay)
{
    const DialogueController* controller = Kiv::ServiceRegistry::Get<DialogueController>();
    // Nothing selected: nothing to show.
    if (controller == nullptr || controller->GetCurrentDialogue() == nullptr)
    {
        return;
    }
    const std::string* line = controller->GetCurrentLine();
    SetStringValue(overlay.dialogueString, line != nullptr ? line->c_str() : "");
    SetStringValue(overlay.nameString, controller->GetCurrentDialogue()->speaker.c_str());
    // Fired after the line and the speaker are written, so the overlay does not open with the
    // previous text.
    FireTrigger(overlay.showDialogue);
}

void ContinueDialogue(const DialogueOverlay& overlay, const GameInputEvent::ActionJump& event)
{
    // The press itself is ignored; the dialogue moves on only when a jump event with another state
    // arrives.
    if (event.value.state == Pressed)
    {
        return;
    }
    DialogueController* controller = Kiv::ServiceRegistry::Get<DialogueController>();
    if (controller == nullptr)
    {
        return;
    }
    // Written before Advance, so it describes the dialogue as it stood before this step, and it is
    // updated even while the dialogue is locked.
    SetBoolValue(overlay.hasNext, controller->HasNext());
    if (!GetBoolValue(overlay.dialogueLocked))
    {
        // Asked before Advance, which may change the current line. On the last line the camera
        // resume event goes out first.
        if (controller->IsLastLine())
        {
            Kiv::Event::Dispatch(GameEvent::CameraEventResume{""});
        }
        // When Advance returns false, the text on screen is left as it is.
        if (controller->Advance())
        {
            const std::string* line = controller->GetCurrentLine();
            SetStringValue(overlay.dialogueString, line != nullptr ? line->c_str() : "");
        }
    }
    FireTrigger(overlay.continueDialogue);
}

// A property callback receives only the property and a count, with no room for a sound id. Each id
// is therefore built into its own function, and the array keeps the order of the template
// arguments.
template <std::uint32_t... Ids>
struct SoundCallbacks
{
    static constexpr Kiv::Vui::PropertyInstance::IndexCallback callbacks[] = {
        &RivePassiveHandler::PlayInterfaceSound<Ids>...};
};
// Paired by position with the ids of InterfaceSounds: entry 0, iaBlip, plays 34 and entry 7,
// iaToggle, plays 41. Both lists must stay equally long, because the loop in Initialize runs over
// this one and indexes the other.
constexpr std::string_view SoundTriggers[] = {"pAudio/iaBlip",    "pAudio/iaDialogueEnter", "pAudio/iaHover",
                                              "pAudio/iaStart",   "pAudio/iaEnter",         "pAudio/iaBack",
                                              "pAudio/iaDismiss", "pAudio/iaToggle"};
using InterfaceSounds = SoundCallbacks<34, 35, 36, 37, 38, 39, 40, 41>;
}  // namespace

// A second call without Shutdown in between would add a second set of listeners, and each event
// would be handled twice.
void RivePassiveHandler::Initialize(const Kiv::RiveScene& interfaceScene)
{
    Kiv::RiveViewModelHandle* handle = interfaceScene.GetViewModelHandle();
    if (handle == nullptr)
    {
        KIV_LOG_ERROR("The interface scene has no view model: the interface is not bound to the game");
        return;
    }
    handle->DumpViewModel(0);

    // The dialogue overlay.
    DialogueOverlay overlay;
    if (Kiv::RiveViewModelHandle* dialogue = handle->GetViewModel("pGameView/pDialogueOverlay"))
    {
        overlay.nameString = FindInterfaceProperty(dialogue, "nameString");
        overlay.dialogueString = FindInterfaceProperty(dialogue, "dialogueString");
        overlay.showDialogue = FindInterfaceProperty(dialogue, "showDialogue");
        overlay.continueDialogue = FindInterfaceProperty(dialogue, "continueDialogue");
        overlay.hasNext = FindInterfaceProperty(dialogue, "hasNext");
        overlay.dialogueLocked = FindInterfaceProperty(dialogue, "dialogueLocked");
        Listen<GameEvent::PlayDialogue>([overlay](const GameEvent::PlayDialogue&) { ShowDialogue(overlay); });
        Listen<GameInputEvent::ActionJump>([overlay](const GameInputEvent::ActionJump& event)
                                           { ContinueDialogue(overlay, event); });
    }
    else
    {
        KIV_LOG_WARN("Interface view model \"pGameView/pDialogueOverlay\" is missing: no dialogue is shown");
    }

    // The option sliders; the sensitivity starts at its default, which reaches the cameras at once.
    Kiv::RiveProperty* music = FindInterfaceProperty(handle, "pOptionsView/pOptionsMusicVolume/value");
    Kiv::RiveProperty* effects = FindInterfaceProperty(handle, "pOptionsView/pOptionsSFXVolume/value");
    Kiv::RiveProperty* sensitivity =
        FindInterfaceProperty(handle, "pOptionsView/pOptionsMouseSensitivity/value");
    SetPropertyCallback(music, &OnMusicVolumeChanged);
    SetPropertyCallback(effects, &OnSfxVolumeChanged);
    SetPropertyCallback(sensitivity, &OnMouseSensitivityChanged);
    // The callback is set before this value so that the change runs it: 0.7 is sent on as (0.7 +
    // 0.7) * 0.7 = 0.98.
    SetNumberValue(sensitivity, StartSensitivitySlider);
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        if (music != nullptr)
        {
            // The volume sliders are not written here, so their present values are copied to the
            // buses by hand instead of waiting for a change.
            audio->SetBusVolume("bus:/Music", GetNumberValue(music));
        }
        if (effects != nullptr)
        {
            audio->SetBusVolume("bus:/SFX", GetNumberValue(effects));
        }
    }

    // Overlays shown by game events.
    if (Kiv::RiveTrigger* jetpack =
            handle->GetTrigger("pGameView/pJetpackUnlockOverlay/playJetpackUnlockOverlay"))
    {
        Keep<GameEvent::PlayerGainGlideAbility>(
            jetpack->MakeEventListener<GameEvent::PlayerGainGlideAbility>());
    }
    else
    {
        KIV_LOG_WARN(
            "Interface trigger \"pGameView/pJetpackUnlockOverlay/playJetpackUnlockOverlay\" is "
            "missing: the jetpack unlock is not shown");
    }
    if (Kiv::RiveProperty* launchDetails =
            FindInterfaceProperty(handle, "pGameView/pCollectibleHUD/showLaunchDetails"))
    {
        SetBoolValue(launchDetails, false);
        Listen<GameEvent::SetShipUIVisibility>([launchDetails](const GameEvent::SetShipUIVisibility& event)
                                               { SetBoolValue(launchDetails, event.myVisible); });
    }
    if (Kiv::RiveProperty* circle = FindInterfaceProperty(handle, "pCircleTransition/isVisible"))
    {
        Listen<RiveEvent::SetCircleTransition>([circle](const RiveEvent::SetCircleTransition& event)
                                               { SetBoolValue(circle, event.myValue); });
    }

    // The new game at the menu transition's safe point.
    if (Kiv::RiveProperty* overlayPage = FindInterfaceProperty(handle, "overlayPage"))
    {
        // Set only when overlayPage exists, since the listener below cannot tell a new game from
        // another page without it.
        SetPropertyCallback(FindInterfaceProperty(handle, "transitionSafeToDisplayContent"),
                            &OnTransitionSafeToDisplayContent);
        Listen<RiveEvent::RTransitionOver>([overlayPage](const RiveEvent::RTransitionOver& event)
                                           { StartGameAfterTransition(overlayPage, event); });
    }

    for (std::size_t i = 0; i < std::size(SoundTriggers); ++i)
    {
        Kiv::RiveProperty* trigger = FindInterfaceProperty(handle, SoundTriggers[i]);
        SetPropertyCallback(trigger, InterfaceSounds::callbacks[i]);
    }
}

void RivePassiveHandler::Shutdown()
{
    std::vector<std::function<void()>> ending;
    {
        // The list is swapped out under the lock and run after it is released, so an unsubscribe
        // that led back to Keep would not deadlock. A repeated Shutdown finds the list empty.
        std::lock_guard lock(subscriptionsMutex);
        ending.swap(subscriptions);
    }
    for (const std::function<void()>& unsubscribe : ending)
    {
        unsubscribe();
    }
}

void RivePassiveHandler::StartGameAfterTransition(const Kiv::RiveProperty* overlayPage,
                                                  const RiveEvent::RTransitionOver& event)
{
    // The page is read when the event arrives, not when the listener is made, so it is the overlay
    // open at that moment.
    if (!event.myValue || GetEnumIndex(overlayPage) != NewGameOverlay)
    {
        return;
    }
    if (Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>())
    {
        videos->Play("Intro");
    }
    Kiv::Event::Dispatch(GameEvent::StartGame{});
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetGlobalParameter("Track", 0.0f);
        audio->SetGlobalParameter("Lowpass", 0.0f);
    }
}

void RivePassiveHandler::OnMusicVolumeChanged(Kiv::Vui::PropertyInstance&, float value)
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetBusVolume("bus:/Music", value);
    }
}

void RivePassiveHandler::OnSfxVolumeChanged(Kiv::Vui::PropertyInstance&, float value)
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetBusVolume("bus:/SFX", value);
    }
}

void RivePassiveHandler::OnMouseSensitivityChanged(Kiv::Vui::PropertyInstance& property, float value)
{
    // The curve is 2 * value * value, which gives finer steps at the low end: 0.5 becomes 0.5 and
    // 1.0 becomes 2.0. A slider at 0.1 gives about 0.02, the limit tested next; 0.05 gives 0.005,
    // is lifted to 0.01 and so falls below it.
    const float sensitivity = std::max(0.01f, (value + value) * value);
    if (sensitivity < 0.02f)
    {
        // Raised to the lowest usable value; the change calls this again with it, which raises the event.
        if (property.GetNumber() != MinimumSensitivitySlider)
        {
            property.SetNumber(MinimumSensitivitySlider);
        }
        return;
    }
    Kiv::Event::Dispatch(GameEvent::UpdateMouseSensitivity{sensitivity});
}

void RivePassiveHandler::OnTransitionSafeToDisplayContent(Kiv::Vui::PropertyInstance&, bool value)
{
    // Passes on false as well as true; StartGameAfterTransition drops the false ones.
    Kiv::Event::Dispatch(RiveEvent::RTransitionOver{value});
}

template <std::uint32_t SoundId>
void RivePassiveHandler::PlayInterfaceSound(Kiv::Vui::PropertyInstance&, std::uint32_t count)
{
    // Any count above 0 plays the sound once, 3 just as 1.
    if (count == 0)
    {
        return;
    }
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(SoundId);
    }
}

}  // namespace PassiveHandler
