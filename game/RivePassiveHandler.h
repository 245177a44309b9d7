#pragma once
#include <cstdint>
#include <string>

#include "engine/core/events/RiveEvents.h"

namespace Kiv
{
class RiveScene;
struct RiveProperty;
namespace Vui
{
class PropertyInstance;
}
}  // namespace Kiv

namespace PassiveHandler
{
// Wires the interface scene to the game once: the dialogue overlay, the option sliders, the jetpack-unlock,
// launch-details and circle-transition overlays, the new game at the menu transition's safe point and the
// interface sounds. Everything later happens in the listeners and change callbacks it leaves behind.
// A property the file lacks is logged and its binding skipped.
class RivePassiveHandler
{
public:
    // Slider values below this are raised to it (the mouse would barely move).
    static constexpr float MinimumSensitivitySlider = 0.1f;
    static constexpr float StartSensitivitySlider = 0.7f;

    static void Initialize(const Kiv::RiveScene& interfaceScene);
    // Ends the subscriptions Initialize made (before the interface scene goes; the game's end and tests).
    static void Shutdown();

    // The RTransitionOver listener: a new game starts when the transition reports its safe point while the
    // new-game overlay (index 2) is open.
    static void StartGameAfterTransition(const Kiv::RiveProperty* overlayPage,
                                         const RiveEvent::RTransitionOver& event);

    static void OnMusicVolumeChanged(Kiv::Vui::PropertyInstance& property, float value);
    static void OnSfxVolumeChanged(Kiv::Vui::PropertyInstance& property, float value);
    static void OnMouseSensitivityChanged(Kiv::Vui::PropertyInstance& property, float value);
    static void OnTransitionSafeToDisplayContent(Kiv::Vui::PropertyInstance& property, bool value);
    template <std::uint32_t SoundId>
    static void PlayInterfaceSound(Kiv::Vui::PropertyInstance& property, std::uint32_t count);
};
}  // namespace PassiveHandler
