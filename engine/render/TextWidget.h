#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/MeshVertex.h"

class Font;
class Material;

// A piece of screen text that turns itself into textured quads, one per drawn character, cut from its
// font's atlas. The quads are built in em units (y up, each line one line height below its pen line); the
// transform scales them to pixels (y down) at the widget's position from the top-left corner of the screen.
class TextWidget
{
public:
    explicit TextWidget(std::string name);

    // Stores the text; the mesh is rebuilt before the next draw.
    void SetText(std::string_view text);
    void SetFont(std::shared_ptr<Font> font);
    void SetMaterial(std::shared_ptr<Material> material);
    void SetColor(float r, float g, float b, float a);
    // The text size in points. It takes effect at the next SetPosition.
    void SetScale(float size);
    // Pixels from the top-left corner of the screen; updates the transform.
    void SetPosition(float x, float y);
    // Rows (s, 0, 0, 0), (0, -s, 0, 0), (0, 0, 1, 0), (x, y, 0, 1), s the size in pixels at 96 per inch.
    void UpdateTransform();
    void GetTransform(CommonUtilities::Matrix4x4<float>& out) const { out = transform; }
    // Rebuilds the vertex and index lists from the text, one byte at a time: a line feed starts the next
    // line, a space advances by the font's glyph 32 when it has one, a byte without a glyph is skipped.
    bool BuildMesh();

    const std::string& GetName() const { return name; }
    const std::string& GetText() const { return text; }
    const std::shared_ptr<Font>& GetFont() const { return font; }
    const std::shared_ptr<Material>& GetMaterial() const { return material; }
    const float* GetColor() const { return colour; }
    float GetScale() const { return scale; }
    const std::vector<MeshVertex>& GetVertices() const { return vertices; }
    const std::vector<std::uint32_t>& GetIndices() const { return indices; }
    bool IsDirty() const { return dirty; }

    // The renderer's side: the buffers made from the lists and the index count they hold (0 when the lists
    // were empty or the buffers could not be made).
    GpuBuffer vertexBuffer;
    GpuBuffer indexBuffer;
    std::uint32_t uploadedIndexCount = 0;
    void ClearDirty() { dirty = false; }

private:
    float position[2] = {0.0f, 0.0f};
    float scale = 12.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CommonUtilities::Matrix4x4<float> transform;
    std::shared_ptr<Font> font;
    std::shared_ptr<Material> material;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    bool dirty = true;
    std::string name;
    std::string text;
};
