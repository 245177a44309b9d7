#pragma once

namespace Kiv
{
// Lets the audio service read actors' transforms. Called once at start-up, before other threads run. The
// character controller's velocity joins when that component exists.
void InstallWorldAudioHooks();
}  // namespace Kiv
