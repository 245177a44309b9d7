#pragma once

namespace Kiv
{
// Lets the audio service read actors' transforms and their character controllers' velocities. Called once
// at start-up, before other threads run.
void InstallWorldAudioHooks();
}  // namespace Kiv
