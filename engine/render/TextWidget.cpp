/*
 * Lays text out as one textured quad per drawn glyph and keeps the matrix that places the quads on
 * screen. The setters store values, and the one for the position also recomputes the matrix from
 * the scale held at that moment. Font and colour go into the vertices when the mesh is built, not
 * when it is drawn.
 */
#include "engine/render/TextWidget.h"

#include <utility>

#include "engine/render/Font.h"

namespace
{
constexpr float PointsToPixels = 1.3333334f;  // 96 pixels per inch, 72 points per inch
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t Space = 32;
}  // namespace

TextWidget::TextWidget(std::string widgetName) : name(std::move(widgetName)) {}

void TextWidget::SetText(std::string_view newText)
{
    text.assign(newText);
    dirty = true;
}

void TextWidget::SetFont(std::shared_ptr<Font> newFont)
{
    font = std::move(newFont);
}

void TextWidget::SetMaterial(std::shared_ptr<Material> newMaterial)
{
    material = std::move(newMaterial);
}

void TextWidget::SetColor(float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

void TextWidget::SetScale(float size)
{
    scale = size;
}

void TextWidget::SetPosition(float x, float y)
{
    position[0] = x;
    position[1] = y;
    UpdateTransform();
}

void TextWidget::UpdateTransform()
{
    // At 12 points s is about 16 pixels per em; negating it for y turns the mesh's upward axis
    // into the screen's downward one.
    const float s = scale * PointsToPixels;
    transform = CommonUtilities::Matrix4x4<float>({s, 0.0f, 0.0f, 0.0f, 0.0f, -s, 0.0f, 0.0f, 0.0f, 0.0f,
                                                   1.0f, 0.0f, position[0], position[1], 0.0f, 1.0f});
}

bool TextWidget::BuildMesh()
{
    vertices.clear();
    indices.clear();
    if (text.empty())
    {
        return true;
    }
    vertices.reserve(text.size() * 4);
    indices.reserve(text.size() * 4);
    const float lineHeight = font != nullptr ? font->lineHeight : 0.0f;
    float penX = 0.0f;
    float penY = 0.0f;
    std::uint32_t line = 0;
    auto vertex = [this](float x, float y, float u, float v)
    {
        MeshVertex& out = vertices.emplace_back();
        out.position[0] = x;
        out.position[1] = y;
        out.position[2] = 0.0f;
        out.position[3] = 1.0f;
        for (int c = 0; c < 4; ++c)
        {
            out.colour[c] = colour[c];
        }
        out.uv0[0] = u;
        out.uv0[1] = v;
    };
    for (const char byte : text)
    {
        // Where char is signed, bytes above 127 would be negative; the cast gives codes 128 to 255
        // instead.
        const auto character = static_cast<std::uint8_t>(byte);
        if (character == LineFeed)
        {
            ++line;
            penX = 0.0f;
            penY = -lineHeight * static_cast<float>(line);
            continue;
        }
        const Glyph* glyph = font != nullptr ? font->FindGlyph(character) : nullptr;
        if (character == Space)
        {
            penX += glyph != nullptr ? glyph->advance : 0.0f;
            continue;
        }
        if (glyph == nullptr)
        {
            continue;
        }
        const auto base = static_cast<std::uint32_t>(vertices.size());
        // Taking off one line height hangs the first line below the widget's position. With a line
        // height of 1.2 and a plane top of 0.9, the first line's quad starts at -0.3.
        const float top = penY + glyph->planeTop - lineHeight;
        const float bottom = penY + glyph->planeBottom - lineHeight;
        // Corners run top left, top right, bottom right, bottom left, and 1 - v flips the atlas's
        // vertical coordinate.
        vertex(penX + glyph->planeLeft, top, glyph->atlasLeft, 1.0f - glyph->atlasTop);
        vertex(penX + glyph->planeRight, top, glyph->atlasRight, 1.0f - glyph->atlasTop);
        vertex(penX + glyph->planeRight, bottom, glyph->atlasRight, 1.0f - glyph->atlasBottom);
        vertex(penX + glyph->planeLeft, bottom, glyph->atlasLeft, 1.0f - glyph->atlasBottom);
        // Two triangles share the diagonal from corner 0 to corner 2. The second quad has base 4
        // and adds 4, 5, 6, 4, 6, 7.
        for (const std::uint32_t offset : {0u, 1u, 2u, 0u, 2u, 3u})
        {
            indices.push_back(base + offset);
        }
        penX += glyph->advance;
    }
    return true;
}
