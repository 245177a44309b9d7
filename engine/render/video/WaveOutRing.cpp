/*
 * Gathers PCM bytes into fixed blocks and queues each full one to an SDL audio device. A device id
 * of 0 means closed, and Write and Close then do nothing. Each successful Open holds one reference
 * to SDL's audio subsystem, which Close gives back.
 */
#include "engine/render/video/WaveOutRing.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

bool WaveOutRing::Open(std::int16_t channels, std::int32_t sampleRate, std::int32_t bytesPerSample)
{
    // An open device keeps its first format; the new arguments are ignored.
    if (device != 0)
    {
        return true;
    }
    if (channels <= 0 || channels > 8 || sampleRate <= 0 || bytesPerSample != 2)
    {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 1024;
    wanted.callback = nullptr;  // queued, not pulled
    // No format changes are allowed, so SDL converts to what the hardware needs and the queue
    // keeps taking the requested format.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    for (Block& block : blocks)
    {
        block.fill = 0;
    }
    current = 0;
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void WaveOutRing::Write(const std::uint8_t* bytes, std::size_t count)
{
    if (device == 0 || bytes == nullptr)
    {
        return;
    }
    while (count > 0)
    {
        Block& block = blocks[current];
        // With 4000 bytes in the block, a write of 5000 adds 96, fills the next block with 4096
        // and leaves 808 in the one after.
        const std::size_t n = std::min(count, BlockBytes - block.fill);
        std::memcpy(block.data.data() + block.fill, bytes, n);
        block.fill += n;
        bytes += n;
        count -= n;
        if (block.fill == BlockBytes)
        {
            // A failed queue loses this block's sound only; the ring goes on.
            if (SDL_QueueAudio(device, block.data.data(), static_cast<Uint32>(BlockBytes)) == 0)
            {
                bytesQueued += BlockBytes;
            }
            block.fill = 0;
            current = (current + 1) % BlockCount;
        }
    }
}

void WaveOutRing::Close()
{
    if (device == 0)
    {
        return;
    }
    // A partly filled block was never queued, so its sound is dropped too.
    SDL_ClearQueuedAudio(device);
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (Block& block : blocks)
    {
        block.fill = 0;
    }
    current = 0;
}
