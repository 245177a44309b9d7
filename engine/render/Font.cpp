#include "engine/render/Font.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace
{
using Json = nlohmann::json;

// The member, or a null value whose conversion to a number throws the library's type error.
const Json& Member(const Json& object, const char* key)
{
    static const Json Null;
    if (!object.is_object())
    {
        return Null;
    }
    const auto found = object.find(key);
    return found != object.end() ? *found : Null;
}

// A number as a float; values beyond the float range are clamped to it (NaN cannot come from JSON text).
float Number(const Json& value)
{
    constexpr double Largest = std::numeric_limits<float>::max();
    const double number = value.get<double>();
    return static_cast<float>(number < -Largest ? -Largest : (number > Largest ? Largest : number));
}

// A whole number from any JSON number. A fraction is cut towards zero; a value outside the 64-bit range
// (or not finite) reads as 0, so that no conversion overflows. Non-numbers throw the library's type error.
std::uint32_t Unsigned32(const Json& value)
{
    if (value.is_number_unsigned())
    {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
    {
        return static_cast<std::uint32_t>(value.get<std::int64_t>());
    }
    const double number = value.get<double>();
    constexpr double Limit = 9.2e18;  // inside the int64 range
    if (!std::isfinite(number) || number <= -Limit || number >= Limit)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
}

float Fraction(float value, std::uint32_t size)
{
    return size != 0 ? value / static_cast<float>(size) : 0.0f;
}
}  // namespace

bool Font::AddGlyph(const Glyph& glyph)
{
    const std::uint8_t key = static_cast<std::uint8_t>(glyph.code & 0xFFu);
    if (present[key])
    {
        return false;
    }
    glyphs[key] = glyph;
    present[key] = true;
    ++count;
    return true;
}

void Font::ClearGlyphs()
{
    glyphs = {};
    present = {};
    count = 0;
}

bool ReadFontFile(std::string_view text, Font& font)
{
    if (text.size() > FontFileLimits::MaxFileBytes)
    {
        return false;
    }
    bool tooDeep = false;
    const Json root = Json::parse(text.begin(), text.end(),
                                  [&tooDeep](int depth, Json::parse_event_t, Json&)
                                  {
                                      tooDeep = tooDeep || depth > FontFileLimits::MaxNestingDepth;
                                      return !tooDeep;
                                  });
    if (tooDeep)
    {
        return false;
    }
    const Json& atlas = Member(root, "atlas");
    const std::uint32_t atlasWidth = Unsigned32(Member(atlas, "width"));
    const std::uint32_t atlasHeight = Unsigned32(Member(atlas, "height"));
    const Json& metrics = Member(root, "metrics");
    font.lineHeight = Number(Member(metrics, "lineHeight"));
    font.ascender = Number(Member(metrics, "ascender"));
    font.descender = Number(Member(metrics, "descender"));

    const Json& glyphs = Member(root, "glyphs");
    if (!glyphs.is_array())
    {
        return true;  // no glyph list: an empty table
    }
    for (const Json& element : glyphs)
    {
        Glyph glyph;
        glyph.code = Unsigned32(Member(element, "unicode"));
        glyph.advance = Number(Member(element, "advance"));
        if (element.is_object() && element.contains("planeBounds"))
        {
            const Json& plane = Member(element, "planeBounds");
            glyph.planeLeft = Number(Member(plane, "left"));
            glyph.planeBottom = Number(Member(plane, "bottom"));
            glyph.planeRight = Number(Member(plane, "right"));
            glyph.planeTop = Number(Member(plane, "top"));
            const Json& bounds = Member(element, "atlasBounds");
            glyph.atlasLeft = Fraction(Number(Member(bounds, "left")), atlasWidth);
            glyph.atlasRight = Fraction(Number(Member(bounds, "right")), atlasWidth);
            glyph.atlasBottom = Fraction(Number(Member(bounds, "bottom")), atlasHeight);
            glyph.atlasTop = Fraction(Number(Member(bounds, "top")), atlasHeight);
        }
        font.AddGlyph(glyph);
    }
    return true;
}
