// Font files, read into a font as the renderer reads its engine font. The reader reports malformed files
// by raising the JSON library's errors, which the renderer's start-up catches; they are an answer here,
// not a fault.
// Seeds: Text/*.json
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Font font;
    try
    {
        ReadFontFile(std::string_view(reinterpret_cast<const char*>(data), size), font);
    }
    catch (const nlohmann::json::exception&)
    {
    }
    return 0;
}
