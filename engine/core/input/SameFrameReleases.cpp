#include "engine/core/input/SameFrameReleases.h"

namespace Kiv
{
std::size_t SameFrameReleases::Slot(std::uint8_t device, std::int32_t code)
{
    const auto index = static_cast<std::size_t>(code);
    return device == GamepadDevice ? KeyCodes + index : index;
}

bool SameFrameReleases::OnPress(std::uint8_t device, std::int32_t code)
{
    const std::size_t slot = Slot(device, code);
    const bool wasHeld = releaseHeld.test(slot);
    if (wasHeld)
    {
        DropHeld(slot);
    }
    // The press is newer than a release the last update queued: the value follows the press.
    releaseDue.reset(slot);
    pressedSinceUpdate.set(slot);
    return wasHeld;
}

bool SameFrameReleases::OnRelease(std::uint8_t device, std::int32_t code)
{
    const std::size_t slot = Slot(device, code);
    if (releaseHeld.test(slot))
    {
        return true;  // a second release without a press between: the first is already on its way
    }
    if (!pressedSinceUpdate.test(slot))
    {
        releaseDue.reset(slot);
        return false;
    }
    releaseHeld.set(slot);
    held[heldCount++] = {device, code};
    return true;
}

void SameFrameReleases::DropHeld(std::size_t slot)
{
    releaseHeld.reset(slot);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < heldCount; ++i)
    {
        if (Slot(held[i].device, held[i].code) != slot)
        {
            held[kept++] = held[i];
        }
    }
    heldCount = kept;
}
}  // namespace Kiv
