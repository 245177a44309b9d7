// Audio bank files: the JSON manifest every bank holds.
// Seeds: Audio/Desktop/*.bank
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/BankManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kiv::Platform::Audio;
    BankManifest manifest;
    std::string error;
    BankManifest::Parse(std::string_view(reinterpret_cast<const char*>(data), size), manifest, &error);
    return 0;
}
