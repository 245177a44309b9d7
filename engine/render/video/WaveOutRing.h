#pragma once
#include <SDL_audio.h>

#include <array>
#include <cstddef>
#include <cstdint>

// The output of a video's sound: 16 fixed blocks of 4096 bytes filled in turn and handed to an SDL2 audio
// queue only when full, so the device always receives whole blocks; a block that is not full stays
// current and is completed by later writes. There is no callback and nothing ever waits for the device.
//
// SDL copies a block when it is queued, so a block is free again as soon as it has been handed over: a
// block the device has not played yet is never overwritten, however far the writer runs ahead.
class WaveOutRing
{
public:
    static constexpr std::size_t BlockCount = 16;
    static constexpr std::size_t BlockBytes = 4096;

    WaveOutRing() = default;
    WaveOutRing(const WaveOutRing&) = delete;
    WaveOutRing& operator=(const WaveOutRing&) = delete;
    ~WaveOutRing() { Close(); }

    // Opens the default output for 16-bit PCM with these channels and rate and starts it. False when the
    // format is not 16-bit PCM or no device can be opened; writes are then dropped.
    bool Open(std::int16_t channels, std::int32_t sampleRate, std::int32_t bytesPerSample);
    // Copies the bytes into the current block from its fill position; every block that becomes full is
    // queued to the device and the next block becomes current.
    void Write(const std::uint8_t* bytes, std::size_t count);
    // Drops what is still queued and closes the device.
    void Close();

    bool IsOpen() const { return device != 0; }
    SDL_AudioDeviceID GetDevice() const { return device; }
    // Bytes handed to the device so far (whole blocks only), and the fill of the current block.
    std::uint64_t GetBytesQueued() const { return bytesQueued; }
    std::size_t GetPendingBytes() const { return blocks[current].fill; }
    std::size_t GetCurrentIndex() const { return current; }

private:
    struct Block
    {
        std::array<std::uint8_t, BlockBytes> data{};
        std::size_t fill = 0;
    };

    SDL_AudioDeviceID device = 0;
    std::array<Block, BlockCount> blocks{};
    std::size_t current = 0;
    std::uint64_t bytesQueued = 0;
};
