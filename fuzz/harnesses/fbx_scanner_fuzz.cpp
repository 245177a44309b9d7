// The FBX node scanner, which walks every FBX file (ASCII and binary) before assimp reads it.
// Seeds: **/*.fbx
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fbx/FbxClassScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kiv::Fbx::FbxClassScanner::Scan(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
