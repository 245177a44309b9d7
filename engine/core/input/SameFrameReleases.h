#pragma once
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace Kiv
{
// The releases of buttons let go in the frame they were pressed in. The input service composes its actions
// once a frame from the values the buttons hold at the update, so a press and its release within one frame
// (a quick click or key tap on a slow frame) would be seen as two releases and the press lost. Such a
// release is held back instead: the button keeps its value 1 until the update has seen the press, and the
// release is queued ahead of the next frame's inputs, its value going to 0 at that frame's update. Fixed
// tables, no allocation. Main thread only.
//
// Buttons are keyed by device and code: keyboard and mouse (devices 0 and 1) by keyboard-or-mouse code,
// gamepads (device 2) by button.
class SameFrameReleases
{
public:
    static constexpr std::size_t KeyCodes = 512;
    static constexpr std::size_t GamepadButtons = 26;

    struct Release
    {
        std::uint8_t device = 0;
        std::int32_t code = 0;
    };

    // A press of the button came. True when its release in this frame had been held back: the caller
    // queues that release now, ahead of the press, so that the frame's inputs are all there in the order
    // they came and the button, pressed again, is seen held.
    bool OnPress(std::uint8_t device, std::int32_t code);
    // A release of the button came. True when it is held back (the button was pressed since the last
    // update): the caller leaves the button's value at 1 and queues nothing.
    bool OnRelease(std::uint8_t device, std::int32_t code);

    // At the start of an update: the releases the last update queued whose button no newer event has changed,
    // for the caller to set their values to 0.
    template <typename SetReleased>
    void Settle(SetReleased&& setReleased)
    {
        for (std::size_t i = 0; i < dueCount; ++i)
        {
            const std::size_t slot = Slot(due[i].device, due[i].code);
            if (releaseDue.test(slot))
            {
                setReleased(due[i]);
            }
        }
        releaseDue.reset();
        dueCount = 0;
    }

    // At the end of an update, once its inputs are cleared: the releases held back in its frame, in the
    // order they came, for the caller to queue for the next update.
    template <typename QueueRelease>
    void HandOn(QueueRelease&& queue)
    {
        for (std::size_t i = 0; i < heldCount; ++i)
        {
            due[i] = held[i];
            releaseDue.set(Slot(held[i].device, held[i].code));
            queue(held[i]);
        }
        dueCount = heldCount;
        heldCount = 0;
        releaseHeld.reset();
        pressedSinceUpdate.reset();
    }

private:
    static constexpr std::uint8_t GamepadDevice = 2;
    static constexpr std::size_t SlotCount = KeyCodes + GamepadButtons;
    static std::size_t Slot(std::uint8_t device, std::int32_t code);
    void DropHeld(std::size_t slot);

    std::bitset<SlotCount> pressedSinceUpdate;
    std::bitset<SlotCount> releaseHeld;
    std::bitset<SlotCount> releaseDue;
    // Each button at most once in each list, so neither can overflow.
    std::array<Release, SlotCount> held{};
    std::size_t heldCount = 0;
    std::array<Release, SlotCount> due{};
    std::size_t dueCount = 0;
};
}  // namespace Kiv
