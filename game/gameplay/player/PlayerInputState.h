#pragma once

// What the player's input listeners have seen, polled by the player's other components during their
// updates. Pressed flags last one player update; held flags last from press to release.
struct PlayerInputState
{
    float moveX = 0.0f;
    float moveY = 0.0f;
    float mouseX = 0.0f;
    bool jumpPressed = false;
    bool jumpHeld = false;
    bool jumpReleased = false;  // stays set while the button is up, until the next press
    bool chargeHeld = false;
    bool flamePressed = false;
    bool cancelGlideHeld = false;
    bool noClip = false;
    bool noClipDescendHeld = false;
    bool unlockGlide = false;  // set by the first unlock press, never cleared
};
