// The sound ring on SDL's real audio queue. The disk driver writes what the device plays to a file, so the
// test sees exactly which bytes reached the device and in which order.
#include "engine/render/video/WaveOutRing.h"

#include <SDL.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Switches SDL's audio to the disk driver for one test, writing to a file of its own.
class DiskAudio
{
public:
    DiskAudio()
    {
        path = std::filesystem::temp_directory_path() / ("kiv_ring_" + std::to_string(getpid()) + ".raw");
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        previousDriver = driver != nullptr ? driver : "";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    }
    ~DiskAudio()
    {
        setenv("SDL_AUDIODRIVER", previousDriver.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::vector<std::uint8_t> Played() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path;
    std::string previousDriver;
};

// Bytes that are never 0 (the device's silence), different in every block.
std::vector<std::uint8_t> Sound(std::size_t bytes)
{
    std::vector<std::uint8_t> sound(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
    {
        sound[i] = static_cast<std::uint8_t>((i / WaveOutRing::BlockBytes * 37 + i * 7) % 255 + 1);
    }
    return sound;
}

TEST(WaveOutRing, TheDevicePlaysWholeBlocksInOrderAndNoBlockIsOverwritten)
{
    DiskAudio disk;
    WaveOutRing ring;
    ASSERT_TRUE(ring.Open(2, 96000, 2)) << SDL_GetError();
    ASSERT_TRUE(ring.IsOpen());

    // Forty blocks run round the sixteen-block ring two and a half times before the device can have
    // played the first; the tail of 1000 bytes does not fill a block and must not be sent.
    constexpr std::size_t Blocks = 40;
    const std::vector<std::uint8_t> sound = Sound(Blocks * WaveOutRing::BlockBytes + 1000);
    // Written in uneven pieces, as converted sound arrives.
    std::size_t offset = 0;
    for (std::size_t piece = 1; offset < sound.size(); piece = piece * 3 % 9001 + 1)
    {
        const std::size_t n = std::min(piece, sound.size() - offset);
        ring.Write(sound.data() + offset, n);
        offset += n;
    }
    EXPECT_EQ(ring.GetBytesQueued(), Blocks * WaveOutRing::BlockBytes);
    EXPECT_EQ(ring.GetPendingBytes(), 1000u);
    EXPECT_EQ(ring.GetCurrentIndex(), Blocks % WaveOutRing::BlockCount);

    // Let the device play everything (40 blocks at 96 kHz stereo: about 0.43 s), then close it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (SDL_GetQueuedAudioSize(ring.GetDevice()) > 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(SDL_GetQueuedAudioSize(ring.GetDevice()), 0u);
    ring.Close();
    EXPECT_FALSE(ring.IsOpen());

    // The device may start with silence before the first block arrives and ends with silence after the
    // last: between them it played exactly the whole blocks, in order.
    const std::vector<std::uint8_t> played = disk.Played();
    std::size_t start = 0;
    while (start < played.size() && played[start] == 0)
    {
        ++start;
    }
    const std::size_t expected = Blocks * WaveOutRing::BlockBytes;
    ASSERT_GE(played.size(), start + expected);
    EXPECT_TRUE(std::equal(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(expected),
                           played.begin() + static_cast<std::ptrdiff_t>(start)));
    for (std::size_t i = start + expected; i < played.size(); ++i)
    {
        ASSERT_EQ(played[i], 0) << "played after the last whole block, at " << i - start;
    }
}

TEST(WaveOutRing, OnlySixteenBitSoundOpensAndAClosedRingDropsWrites)
{
    WaveOutRing ring;
    EXPECT_FALSE(ring.Open(2, 48000, 1));
    EXPECT_FALSE(ring.Open(2, 48000, 4));
    EXPECT_FALSE(ring.Open(0, 48000, 2));
    EXPECT_FALSE(ring.Open(2, 0, 2));
    const std::vector<std::uint8_t> sound = Sound(3 * WaveOutRing::BlockBytes);
    ring.Write(sound.data(), sound.size());
    EXPECT_EQ(ring.GetBytesQueued(), 0u);
    EXPECT_EQ(ring.GetPendingBytes(), 0u);

    // Closing drops what is still queued.
    ASSERT_TRUE(ring.Open(1, 8000, 2)) << SDL_GetError();
    ring.Write(sound.data(), sound.size());
    EXPECT_EQ(ring.GetBytesQueued(), sound.size());
    ring.Close();
    EXPECT_FALSE(ring.IsOpen());
    EXPECT_EQ(ring.GetPendingBytes(), 0u);
}

}  // namespace
