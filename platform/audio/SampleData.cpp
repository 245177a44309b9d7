/*
 * Reads a sound file into interleaved 16-bit samples through libsndfile. The file is opened and
 * size-checked first, then its header is checked, and only then is memory reserved and filled. On
 * refusal the output is left empty and the reason goes to the caller's string, if one was given.
 */
#include "platform/audio/SampleData.h"

#include <sndfile.h>

#include <string>
#include <utility>

#include "platform/os/RegularFile.h"

namespace Kiv::Platform::Audio
{
Result SampleData::Decode(const std::filesystem::path& file, SampleData& out, std::string* error)
{
    out = SampleData{};
    const auto refuse = [error](Result result, std::string reason)
    {
        if (error != nullptr)
        {
            *error = std::move(reason);
        }
        return result;
    };
    // Only a regular file of bounded size is handed to the decoder, opened: a folder or a device is named as
    // what it is, and a FIFO is not waited on.
    std::string why;
    Kiv::Platform::RegularFile opened;
    if (!opened.Open(file, MaxFileBytes, why))
    {
        return refuse(opened.Missing() ? Result::FileNotFound : Result::FileUnreadable, why);
    }
    SF_INFO info{};
    SNDFILE* sound = sf_open_fd(opened.Release(), SFM_READ, &info, SF_TRUE);  // closes the descriptor
    if (sound == nullptr)
    {
        // With a null handle, sf_strerror explains the open that just failed.
        return refuse(Result::SoundDecode, sf_strerror(nullptr));
    }
    // Stays empty on success. The branches below only fill it in, so each of them reaches
    // sf_close.
    std::string reason;
    if (info.channels < 1 || info.channels > 2)
    {
        reason = "it has " + std::to_string(info.channels) + " channels; one or two are read";
    }
    else if (info.samplerate <= 0)
    {
        reason = "its sample rate " + std::to_string(info.samplerate) + " is not above zero";
    }
    else if (info.frames <= 0 || info.frames > (sf_count_t(1) << 28))
    {
        reason = "its frame count " + std::to_string(info.frames) + " is not 1 to 2^28";
    }
    else
    {
        out.channels = info.channels;
        out.sampleRate = info.samplerate;
        // The frame limit checked above bounds this allocation: 2^28 stereo frames of 16 bits take
        // 1 GiB.
        out.samples.resize(std::size_t(info.frames) * info.channels);
        const sf_count_t read = sf_readf_short(sound, out.samples.data(), info.frames);
        if (read <= 0)
        {
            reason = std::string("no frame can be read: ") + sf_strerror(sound);
        }
        else
        {
            // Cuts off the part that was not filled: if a stereo header promises 1000 frames and
            // 600 are read, 2000 samples shrink to 1200.
            out.samples.resize(std::size_t(read) * info.channels);
        }
    }
    sf_close(sound);
    if (!reason.empty())
    {
        out = SampleData{};
        return refuse(Result::SoundDecode, std::move(reason));
    }
    return Result::Ok;
}
}  // namespace Kiv::Platform::Audio
