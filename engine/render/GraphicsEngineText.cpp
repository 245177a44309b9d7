// The engine font, the debug caption's widget and the screen-space text pass.
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/Font.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/TextWidget.h"
#include "engine/render/Texture.h"

namespace
{
// The pixel-stage register that receives the font atlas in RenderScreenText; the text shader has
// to sample its glyphs from the same number.
constexpr std::uint32_t FontAtlasRegister = 8;
}  // namespace

// Failure reaches the caller in two ways: false for an unread file, too deep nesting or a missing
// atlas, and an exception when parsing throws. When only the atlas is missing, the font has
// already been through ReadFontFile, so a false result does not mean it is untouched.
bool GraphicsEngine::LoadFont(const std::filesystem::path& fontFile, const std::filesystem::path& atlasFile,
                              Font& font)
{
    // Without a font the engine draws no glyphs: the debug caption stays empty.
    constexpr const char* Consequence = "the debug caption draws nothing";
    std::string text;
    if (Kiv::ContentFile::Read(fontFile, FontFileLimits::MaxFileBytes, text) !=
        Kiv::ContentFile::Outcome::Read)
    {
        return false;  // missing, or refused and named by the content reader
    }
    try
    {
        if (!ReadFontFile(text, font))
        {
            Kiv::RefusedFiles::Report(
                "Font", fontFile,
                "it is nested deeper than " + std::to_string(FontFileLimits::MaxNestingDepth) + " levels",
                Consequence);
            return false;
        }
    }
    catch (const std::exception& error)
    {
        Kiv::RefusedFiles::Report("Font", fontFile, error.what(), Consequence);
        // The report is made first, then the same exception travels on. LoadTexture stands outside
        // this try block, so whatever it throws passes without a font report.
        throw;
    }
    font.atlas = LoadTexture(atlasFile.string());
    return font.atlas != nullptr;
}

void GraphicsEngine::SetDebugText(std::string_view text)
{
    debugText.assign(text);
    if (debugTextWidget != nullptr)
    {
        debugTextWidget->SetText(text);
    }
}

// Rebuilds and uploads the caption only when the widget is dirty, and tells RenderScreenText
// whether there is anything to draw. A nonzero uploadedIndexCount is the sign that both GPU
// buffers were created from the current mesh.
bool GraphicsEngine::PrepareScreenText()
{
    TextWidget* widget = debugTextWidget.get();
    if (widget == nullptr)
    {
        return false;
    }
    if (widget->IsDirty())
    {
        widget->BuildMesh();
        // An empty text has nothing to upload (the device refuses empty buffers): nothing is drawn until
        // the text holds a glyph again.
        widget->uploadedIndexCount = 0;
        // The conditions run in order: a failed vertex buffer skips the index buffer, and either
        // failure leaves the count at 0, so a half-uploaded mesh is not drawn.
        if (!widget->GetIndices().empty() &&
            device->CreateVertexBuffer(widget->GetName() + "_VX", widget->GetVertices(),
                                       widget->vertexBuffer) &&
            device->CreateIndexBuffer(widget->GetName() + "_PX", widget->GetIndices(), widget->indexBuffer))
        {
            widget->uploadedIndexCount = static_cast<std::uint32_t>(widget->GetIndices().size());
        }
        // Cleared after an empty text or a failed upload too, so an unchanged caption is not
        // rebuilt on each call.
        widget->ClearDirty();
    }
    return widget->uploadedIndexCount != 0 && widget->GetMaterial() != nullptr;
}

void GraphicsEngine::RenderScreenText(GraphicsCommandList& list)
{
    if (!PrepareScreenText())
    {
        return;
    }
    TextWidget* widget = debugTextWidget.get();
    const Material* material = widget->GetMaterial().get();
    // Pixels with y down to clip space.
    const ClientSize client = GetClientSize();
    // A client area of zero size counts as one pixel, which keeps the divisions below finite.
    const float w = client.width != 0 ? static_cast<float>(client.width) : 1.0f;
    const float h = client.height != 0 ? static_cast<float>(client.height) : 1.0f;
    // The translation sits in the last row, for row vectors. At 1280 x 720, pixel (0, 0) lands on
    // (-1, 1), (640, 360) on (0, 0) and (1280, 720) on (1, -1).
    const CommonUtilities::Matrix4x4<float> screen({2.0f / w, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f / h, 0.0f, 0.0f,
                                                    0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f});
    CommonUtilities::Matrix4x4<float> transform;
    widget->GetTransform(transform);
    // The record is an engine member, so it is reset to keep values of an earlier draw out of this
    // one.
    objectRecord = ObjectBufferRecord();
    // With row vectors the left factor applies first: the widget's transform works in pixels, then
    // the result goes to clip space.
    objectRecord.world = transform * screen;
    objectRecord.normalMatrix = objectRecord.world.GetFastInverse().Transpose();
    // The last 16 bytes of the text's object record hold 1.0 and three zero words.
    const float one = 1.0f;
    std::memcpy(&objectRecord.skinned, &one, sizeof(one));
    UpdateConstantBuffer(list, ConstantBufferSlot::Object, &objectRecord, sizeof(objectRecord),
                         ConstantBufferSlot::Object, ShaderStageFlags::Vertex | ShaderStageFlags::Pixel);
    list.SetPipelineState(material->pipelineState);
    if (material->HasParameters())
    {
        UpdateConstantBuffer(list, ConstantBufferSlot::Material, material->materialBuffer.data(),
                             material->materialBuffer.size(),
                             static_cast<std::int32_t>(material->materialBufferRegister),
                             ShaderStageFlags::Vertex | ShaderStageFlags::Pixel);
    }
    const Font* font = widget->GetFont().get();
    BindTexture(list, font != nullptr ? font->atlas.get() : nullptr, FontAtlasRegister,
                ShaderStageFlags::Pixel);
    list.SetVertexBuffers(&widget->vertexBuffer, nullptr);
    list.SetIndexBuffer(&widget->indexBuffer);
    // Draws the count stored at upload, which matches the index buffer bound above.
    list.DrawIndexed(widget->uploadedIndexCount, 0);
}
