#include "platform/audio/SampleData.h"

#include <sndfile.h>

#include <system_error>

namespace Kiv::Platform::Audio
{
Result SampleData::Decode(const std::filesystem::path& file, SampleData& out)
{
    out = SampleData{};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
    {
        return Result::FileNotFound;
    }
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr)
    {
        return Result::SoundDecode;
    }
    Result result = Result::Ok;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > (sf_count_t(1) << 28))
    {
        result = Result::SoundDecode;
    }
    else
    {
        out.channels = info.channels;
        out.sampleRate = info.samplerate;
        out.samples.resize(std::size_t(info.frames) * info.channels);
        const sf_count_t read = sf_readf_short(sound, out.samples.data(), info.frames);
        if (read <= 0)
        {
            result = Result::SoundDecode;
        }
        else
        {
            out.samples.resize(std::size_t(read) * info.channels);
        }
    }
    sf_close(sound);
    if (result != Result::Ok)
    {
        out = SampleData{};
    }
    return result;
}
}  // namespace Kiv::Platform::Audio
