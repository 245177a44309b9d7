/*
 * Supplies the video tests with clip files and checks pictures read back from textures against the
 * pattern the clips were made with. Files are created on first request in a temporary folder of
 * the process and their paths remembered, so later requests reuse them. The damaged clips are cut
 * from the bytes of the small clip, which is therefore written first. For checking, texels are
 * addressed through a row pitch, and the pattern code tells which colours to expect where.
 */
#include "VideoTestClips.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace VideoTest
{
namespace
{
namespace fs = std::filesystem;

// The folder of this process's clips, removed when the process ends.
struct Folder
{
    Folder()
    {
        path = fs::temp_directory_path() / ("kiv_video_tests_" + std::to_string(getpid()));
        // Process ids are reused, and a process that crashed never ran the destructor, so a folder
        // of the same name may still hold old clips.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder()
    {
        // The overload with an error code does not throw. An exception leaving a destructor would
        // terminate the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& Dir()
{
    static Folder folder;
    return folder.path;
}

std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The name alone is the key: the bytes count only on the first call, so different contents need
// different names. References to map elements stay valid when more are added, so the returned path
// can be kept.
const fs::path& Written(const char* name, const std::vector<char>& bytes)
{
    static std::map<std::string, fs::path> files;
    auto [it, inserted] = files.emplace(name, Dir() / name);
    if (inserted)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(it->second, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return it->second;
}

std::vector<char> Prefix(const fs::path& path, std::size_t bytes)
{
    std::vector<char> all = ReadAll(path);
    // Without the minimum, a file shorter than the requested length would be padded with zeros.
    all.resize(std::min(bytes, all.size()));
    return all;
}

}  // namespace

ClipWriter::ClipDesc SmallDesc()
{
    ClipWriter::ClipDesc desc;
    desc.width = SmallWidth;
    desc.height = SmallHeight;
    desc.framesPerSecond = SmallRate;
    desc.frameCount = SmallFrames;
    desc.toneHz = 440.0;
    return desc;
}

const fs::path& Clip(const char* name, const ClipWriter::ClipDesc& desc)
{
    static std::map<std::string, fs::path> clips;
    auto [it, inserted] = clips.emplace(name, Dir() / name);
    if (inserted)
    {
        std::string error;
        if (!ClipWriter::WriteClip(it->second, desc, error))
        {
            // The failure does not stop the test and the entry stays in the map, so it is reported
            // once and later calls return the path without another attempt.
            ADD_FAILURE() << "writing " << name << ": " << error;
        }
    }
    return it->second;
}

const fs::path& SmallClip()
{
    return Clip("small.mp4", SmallDesc());
}

const fs::path& SilentClip()
{
    ClipWriter::ClipDesc desc = SmallDesc();
    desc.toneHz = 0.0;
    return Clip("silent.mp4", desc);
}

const fs::path& FullHdClip()
{
    ClipWriter::ClipDesc desc;
    desc.width = 1920;
    desc.height = 1080;
    desc.frameCount = 2;
    desc.toneHz = 0.0;
    return Clip("fullhd.mp4", desc);
}

const fs::path& SoundOnlyClip()
{
    ClipWriter::ClipDesc desc = SmallDesc();
    desc.withVideo = false;
    return Clip("sound.mp4", desc);
}

const fs::path& IndexCutClip()
{
    return Written("index-cut.mp4", Prefix(SmallClip(), 300));
}

const fs::path& DataCutClip()
{
    const std::size_t size = fs::file_size(SmallClip());
    // Keeps six tenths of the file in whole bytes: 100001 bytes become 60000.
    return Written("data-cut.mp4", Prefix(SmallClip(), size * 6 / 10));
}

const fs::path& TextFile()
{
    const std::string text = "This is not a video.\n";
    return Written("not-a-video.mp4", std::vector<char>(text.begin(), text.end()));
}

const fs::path& EmptyFile()
{
    return Written("empty.mp4", {});
}

// Returned by value, since no entry is stored for a file that is never written. Only the file is
// missing, as Dir creates the folder.
fs::path MissingFile()
{
    return Dir() / "missing.mp4";
}

ClipPattern::Rgb Texels::At(int x, int y) const
{
    // With a pitch of 8192, texel (3, 2) starts at byte 2 * 8192 + 3 * 4 = 16396, and its alpha is
    // at 16399.
    const std::uint8_t* t =
        bytes.data() + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
    return {t[0], t[1], t[2]};
}

std::uint8_t Texels::AlphaAt(int x, int y) const
{
    return bytes[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4 + 3];
}

int FrameIndex(const Texels& texels, int videoWidth, int videoHeight)
{
    return ClipPattern::ReadFrameIndex([&](int x, int y) { return texels.At(x, y); }, videoWidth,
                                       videoHeight);
}

::testing::AssertionResult ShowsFrame(const Texels& texels, int videoWidth, int videoHeight, int frameIndex,
                                      int tolerance)
{
    for (const ClipPattern::Probe& probe : ClipPattern::Probes(videoWidth, videoHeight, frameIndex))
    {
        const ClipPattern::Rgb got = texels.At(probe.x, probe.y);
        const int alpha = texels.AlphaAt(probe.x, probe.y);
        // Each colour channel may differ by the tolerance, but alpha must be exactly 255.
        if (std::abs(got.r - probe.colour.r) > tolerance || std::abs(got.g - probe.colour.g) > tolerance ||
            std::abs(got.b - probe.colour.b) > tolerance || alpha != 255)
        {
            return ::testing::AssertionFailure()
                   << "frame " << frameIndex << " at (" << probe.x << ", " << probe.y << "): got "
                   << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << alpha << " want "
                   << int(probe.colour.r) << "," << int(probe.colour.g) << "," << int(probe.colour.b)
                   << ",255";
        }
    }
    for (int y = 0; y < texels.height; ++y)
    {
        // Rows that cross the picture are checked from its right edge, rows below it from 0. For
        // 1920x1080 in a 2048x2048 texture, that is columns 1920 to 2047 in rows 0 to 1079 and
        // whole rows from 1080 on. If the picture fills the texels, nothing is left to check.
        for (int x = y < videoHeight ? videoWidth : 0; x < texels.width; ++x)
        {
            const std::uint8_t* t = texels.bytes.data() + static_cast<std::size_t>(y) * texels.pitch +
                                    static_cast<std::size_t>(x) * 4;
            if (t[0] != 0 || t[1] != 0 || t[2] != 0 || t[3] != 0)
            {
                return ::testing::AssertionFailure()
                       << "texel (" << x << ", " << y << ") outside the picture is not 0";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace VideoTest
