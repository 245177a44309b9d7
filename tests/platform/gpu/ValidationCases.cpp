/*
 * Builds the table of creation and context calls whose answers are known in advance. Small helpers
 * fill in a description from a few parameters, make the call and return its Result; the objects
 * they create are released on return. Each table entry wraps such a call, or a longer sequence
 * written out in place, in a function taking the Device, so one table can be run against several
 * devices. The cases share no objects with one another, and those about views and layouts first
 * create the texture or shader they need.
 */
#include "ValidationCases.h"

#include <memory>
#include <string>

namespace Kiv::Gpu::Test
{
namespace
{

// The input names are a semantic with or without its index, and BLENDINDICES is an unsigned
// integer input, which the layout cases rely on. A GLSL compiler may drop an input that has no
// effect, so all three contribute to gl_Position.
const char* const LayoutVs = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec2 TEXCOORD0;
layout(location = 2) in uvec4 BLENDINDICES;
void main() { gl_Position = vec4(POSITION + vec3(TEXCOORD0, float(BLENDINDICES.x)), 1.0); }
)";

// Creates a texture without initial data and returns the device's answer. The defaults describe a
// plain 4x4 texture with one mip, so a case changes just the argument it is about. A 4x4 texture
// has at most three levels (4, 2, 1), so asking for four is one too many.
Result Texture2D(Device& d, Format format, uint32_t bind, uint32_t w = 4, uint32_t h = 4, uint32_t mips = 1)
{
    TextureDesc t;
    t.width = w;
    t.height = h;
    t.mipLevels = mips;
    t.format = format;
    t.bindFlags = bind;
    std::shared_ptr<Texture> out;
    return d.CreateTexture(t, nullptr, &out);
}

// Usage and CPU access fit together here, which leaves the size as the thing being tested. 65536
// bytes, or 4096 constants of 16 bytes, is accepted, while 200 is refused because it is 12 * 16 +
// 8.
Result ConstantBuffer(Device& d, uint32_t bytes)
{
    BufferDesc b;
    b.byteWidth = bytes;
    b.usage = Usage::Dynamic;
    b.bindFlags = BindFlags::ConstantBuffer;
    b.cpuAccessFlags = CpuAccess::Write;
    std::shared_ptr<Buffer> out;
    return d.CreateBuffer(b, nullptr, &out);
}

// Compiles LayoutVs and matches the given elements against its inputs. The elements come by value,
// so a case can pass a braced list of the constants below, altered copies included.
Result Layout(Device& d, std::vector<InputElementDesc> elements)
{
    ShaderSource source;
    source.glsl = LayoutVs;
    std::shared_ptr<Shader> vs;
    const Result made = d.CreateShader(ShaderStage::Vertex, source, &vs);
    // Without a shader there is nothing to dereference for CreateInputLayout, so the shader's
    // failure becomes the answer of the case.
    if (made != Result::Ok)
    {
        return made;
    }
    std::shared_ptr<InputLayout> layout;
    return d.CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), *vs, &layout);
}

// Position, Uv and Bones together match the vec3, vec2 and uvec4 inputs of LayoutVs. The failing
// cases leave one out, repeat one or change a single field of a copy.
const InputElementDesc Position{
    "POSITION", 0, Format::R32G32B32_Float, 0, AppendAligned, InputClassification::PerVertex, 0};
const InputElementDesc Uv{
    "TEXCOORD", 0, Format::R32G32_Float, 0, AppendAligned, InputClassification::PerVertex, 0};
const InputElementDesc Bones{
    "BLENDINDICES", 0, Format::R32G32B32A32_Uint, 0, AppendAligned, InputClassification::PerVertex, 0};

// Creates a 4x4 texture with the given bind flags and format, then a view of it of the requested
// kind. Mip count, array size and misc flags keep their defaults, which the cases about mips and
// cubes depend on. The description is passed on even when it is empty, never as null.
Result View(Device& d, uint32_t bind, ObjectKind kind, ViewDesc desc, Format format = Format::R8G8B8A8_Unorm)
{
    TextureDesc t;
    t.width = t.height = 4;
    t.format = format;
    t.bindFlags = bind;
    std::shared_ptr<Texture> texture;
    // A texture the device refuses ends the case here, with that refusal as its answer.
    const Result made = d.CreateTexture(t, nullptr, &texture);
    if (made != Result::Ok)
    {
        return made;
    }
    switch (kind)
    {
        case ObjectKind::ShaderResourceView:
        {
            std::shared_ptr<ShaderResourceView> v;
            return d.CreateShaderResourceView(texture, &desc, &v);
        }
        case ObjectKind::RenderTargetView:
        {
            std::shared_ptr<RenderTargetView> v;
            return d.CreateRenderTargetView(texture, &desc, &v);
        }
        // Any kind other than the two above is treated as a depth-stencil view.
        default:
        {
            std::shared_ptr<DepthStencilView> v;
            return d.CreateDepthStencilView(texture, &desc, &v);
        }
    }
}

// Returns the device's answer to a sampler description; the sampler itself is dropped.
Result Sample(Device& d, SamplerDesc desc)
{
    std::shared_ptr<Sampler> s;
    return d.CreateSampler(desc, &s);
}

}  // namespace

// Builds a fresh table on each call. Nothing is created on a device until an entry's run function
// is called.
std::vector<ValidationCase> ValidationCases()
{
    using BF = uint32_t;
    // The lambdas capture these flags by copy, since they run after this function has returned and
    // a reference would dangle.
    const BF srv = BindFlags::ShaderResource;
    const BF rt = BindFlags::RenderTarget | BindFlags::ShaderResource;
    std::vector<ValidationCase> cases = {
        {"texture of an unknown format number", Result::InvalidArgument,
         [=](Device& d) { return Texture2D(d, static_cast<Format>(999), srv); }},
        {"texture of format 0", Result::InvalidArgument,
         [=](Device& d) { return Texture2D(d, Format::Unknown, srv); }},
        {"texture of a packed video format", Result::UnsupportedFormat,
         [=](Device& d) { return Texture2D(d, Format::YUY2, srv); }},
        {"block-compressed render target", Result::UnsupportedFormat,
         [=](Device& d) { return Texture2D(d, Format::BC1_Unorm, rt); }},
        {"96-bit render target", Result::UnsupportedFormat,
         [=](Device& d) { return Texture2D(d, Format::R32G32B32_Float, rt); }},
        {"G-buffer formats render", Result::Ok,
         [=](Device& d)
         {
             // Stops at the first format that isn't accepted and returns its result, so a single
             // refusal among the six fails the case.
             for (Format f : {Format::R8G8B8A8_Unorm, Format::R16G16B16A16_Snorm, Format::R16G16B16A16_Float,
                              Format::R32G32B32A32_Float, Format::R8G8B8A8_Unorm_Srgb, Format::R16G16_Float})
             {
                 const Result r = Texture2D(d, f, rt);
                 if (r != Result::Ok)
                 {
                     return r;
                 }
             }
             return Result::Ok;
         }},
        {"texture of zero width", Result::InvalidArgument,
         [=](Device& d) { return Texture2D(d, Format::R8G8B8A8_Unorm, srv, 0, 4); }},
        {"more mips than the size allows", Result::InvalidArgument,
         [=](Device& d) { return Texture2D(d, Format::R8G8B8A8_Unorm, srv, 4, 4, 4); }},
        {"cube with five faces", Result::InvalidArgument,
         [=](Device& d)
         {
             TextureDesc t;
             t.width = t.height = 4;
             // A cube needs six faces. The square size and the format are valid, so the count is
             // what gets refused.
             t.arraySize = 5;
             t.format = Format::R8G8B8A8_Unorm;
             t.bindFlags = srv;
             t.miscFlags = MiscFlags::TextureCube;
             std::shared_ptr<Texture> out;
             return d.CreateTexture(t, nullptr, &out);
         }},
        {"immutable texture without data", Result::InvalidArgument,
         [=](Device& d)
         {
             TextureDesc t;
             t.format = Format::R8G8B8A8_Unorm;
             // Immutable contents can't be written after creation, so the null initial data passed
             // below leaves the texture with no way to be filled.
             t.usage = Usage::Immutable;
             t.bindFlags = srv;
             std::shared_ptr<Texture> out;
             return d.CreateTexture(t, nullptr, &out);
         }},
        {"constant buffer of 65536 bytes", Result::Ok, [](Device& d) { return ConstantBuffer(d, 65536); }},
        {"constant buffer of 65537 bytes", Result::InvalidArgument,
         [](Device& d) { return ConstantBuffer(d, 65537); }},
        {"constant buffer not a multiple of 16", Result::InvalidArgument,
         [](Device& d) { return ConstantBuffer(d, 200); }},
        {"empty buffer", Result::InvalidArgument, [](Device& d) { return ConstantBuffer(d, 0); }},
        {"dynamic buffer without CPU write", Result::InvalidArgument,
         [](Device& d)
         {
             // cpuAccessFlags is left unset, although a dynamic buffer is one the CPU writes to.
             BufferDesc b;
             b.byteWidth = 64;
             b.usage = Usage::Dynamic;
             b.bindFlags = BindFlags::VertexBuffer;
             std::shared_ptr<Buffer> out;
             return d.CreateBuffer(b, nullptr, &out);
         }},
        {"layout matching every input", Result::Ok,
         [](Device& d) {
             return Layout(d, {Position, Uv, Bones});
         }},
        {"layout with an element the shader ignores", Result::Ok,
         [](Device& d)
         {
             // LayoutVs has no COLOR input. The surplus element, in its own slot and stepping per
             // instance, must not disturb the match of the other three.
             InputElementDesc extra{
                 "COLOR", 0, Format::R8G8B8A8_Unorm, 1, 0, InputClassification::PerInstance, 1};
             return Layout(d, {Position, Uv, Bones, extra});
         }},
        {"layout missing a shader input", Result::InvalidArgument,
         [](Device& d) {
             // Without Uv nothing feeds TEXCOORD0. A surplus element is accepted, a missing one is
             // not.
             return Layout(d, {Position, Bones});
         }},
        {"layout naming a semantic twice", Result::InvalidArgument,
         [](Device& d) {
             // Every shader input is covered here, so the refusal comes from the second TEXCOORD 0
             // alone.
             return Layout(d, {Position, Uv, Bones, Uv});
         }},
        {"layout element of a non-vertex format", Result::InvalidArgument,
         [](Device& d)
         {
             InputElementDesc bad = Uv;
             // BC1 stores blocks of 4x4 texels, which has no meaning for a single vertex
             // attribute.
             bad.format = Format::BC1_Unorm;
             return Layout(d, {Position, bad, Bones});
         }},
        {"layout element of an unknown format", Result::InvalidArgument,
         [](Device& d)
         {
             InputElementDesc bad = Uv;
             bad.format = static_cast<Format>(777);
             return Layout(d, {Position, bad, Bones});
         }},
        {"layout feeding float data to an integer input", Result::InvalidArgument,
         [](Device& d)
         {
             InputElementDesc bad = Bones;
             // The width still fits, four components of 32 bits, but BLENDINDICES is a uvec4 and
             // float data doesn't match an integer input.
             bad.format = Format::R32G32B32A32_Float;
             return Layout(d, {Position, Uv, bad});
         }},
        {"layout element in slot 16", Result::InvalidArgument,
         [](Device& d)
         {
             InputElementDesc bad = Uv;
             // Slots count from 0, so 16 would be the seventeenth.
             bad.inputSlot = 16;
             return Layout(d, {Position, bad, Bones});
         }},
        {"shader-resource view without the bind flag", Result::InvalidArgument,
         [=](Device& d) { return View(d, BindFlags::RenderTarget, ObjectKind::ShaderResourceView, {}); }},
        {"depth view of another size", Result::InvalidArgument,
         [=](Device& d)
         {
             ViewDesc v;
             // The texture holds 24-bit depth with 8-bit stencil. Both formats are depth formats,
             // but the view must not reinterpret one as the other.
             v.format = Format::D32_Float;
             return View(d, BindFlags::DepthStencil, ObjectKind::DepthStencilView, v,
                         Format::D24_Unorm_S8_Uint);
         }},
        {"typeless depth read as R32_FLOAT", Result::Ok,
         [=](Device& d) {
             // The view description is empty, so the device has to find a readable format for the
             // typeless texture by itself.
             return View(d, BindFlags::DepthStencil | srv, ObjectKind::ShaderResourceView, {},
                         Format::R32_Typeless);
         }},
        {"view starting past the last mip", Result::InvalidArgument,
         [=](Device& d)
         {
             ViewDesc v;
             // Mips count from 0, and the texture made by View is expected to have just one, so 1
             // is the first index past the end.
             v.mostDetailedMip = 1;
             return View(d, srv, ObjectKind::ShaderResourceView, v);
         }},
        {"cube view of a plain 2D texture", Result::InvalidArgument,
         [=](Device& d)
         {
             ViewDesc v;
             // View sets neither six array items nor the TextureCube flag, so its texture can't be
             // seen as a cube.
             v.dimension = ViewDimension::TextureCube;
             return View(d, srv, ObjectKind::ShaderResourceView, v);
         }},
        {"comparison sampler with border", Result::Ok,
         [](Device& d)
         {
             SamplerDesc s;
             s.filter = Filter::ComparisonAnisotropic;
             s.addressU = s.addressV = s.addressW = AddressMode::Border;
             s.comparisonFunc = ComparisonFunc::LessEqual;
             s.maxAnisotropy = 8;
             return Sample(d, s);
         }},
        {"sampler with a reduction filter", Result::InvalidArgument,
         [](Device& d)
         {
             SamplerDesc s;
             s.filter = static_cast<Filter>(0x115);
             return Sample(d, s);
         }},
        {"sampler with address mode 0", Result::InvalidArgument,
         [](Device& d)
         {
             SamplerDesc s;
             // Only V is wrong, so a check that looked at U alone would miss it.
             s.addressV = static_cast<AddressMode>(0);
             return Sample(d, s);
         }},
        {"GLSL sampler bound above t127", Result::InvalidArgument,
         [](Device& d)
         {
             ShaderSource s;
             // The GLSL itself is well formed. The binding number is what gets refused, with
             // InvalidArgument and not CompileFailed.
             s.glsl = "#version 450 core\nlayout(binding = 200) uniform sampler2D t;\nvoid main() {}\n";
             std::shared_ptr<Shader> out;
             return d.CreateShader(ShaderStage::Pixel, s, &out);
         }},
        {"constant buffers past b14", Result::InvalidArgument,
         [](Device& d)
         {
             // The range covers slots 14 and 15. Its start is allowed and its end is not, so
             // checking the first slot alone would not be enough. The entries are null to leave
             // the range as the only question.
             Buffer* none[2] = {};
             return d.ImmediateContext().SetConstantBuffers(ShaderStage::Pixel, 14, 2, none);
         }},
        {"shader resources past t127", Result::InvalidArgument,
         [](Device& d)
         {
             // Covers slots 127 and 128, one past the last.
             ShaderResourceView* none[2] = {};
             return d.ImmediateContext().SetShaderResources(ShaderStage::Vertex, 127, 2, none);
         }},
        {"128 null shader resources from t0", Result::Ok,
         [](Device& d)
         {
             // Slots 0 to 127 fill the range exactly, and null entries are valid because they
             // unbind.
             ShaderResourceView* none[128] = {};
             return d.ImmediateContext().SetShaderResources(ShaderStage::Compute, 0, 128, none);
         }},
        {"sampler s16", Result::InvalidArgument,
         [](Device& d)
         {
             Sampler* none[1] = {};
             return d.ImmediateContext().SetSamplers(ShaderStage::Pixel, 16, 1, none);
         }},
        {"constant buffer bound as vertex buffer", Result::InvalidArgument,
         [](Device& d)
         {
             // The buffer is valid in itself, as are the stride and offset below; it just lacks
             // the VertexBuffer bind flag.
             BufferDesc b;
             b.byteWidth = 16;
             b.usage = Usage::Dynamic;
             b.bindFlags = BindFlags::ConstantBuffer;
             b.cpuAccessFlags = CpuAccess::Write;
             std::shared_ptr<Buffer> cb;
             d.CreateBuffer(b, nullptr, &cb);
             Buffer* buffers[] = {cb.get()};
             const uint32_t stride = 16;
             const uint32_t offset = 0;
             return d.ImmediateContext().SetVertexBuffers(0, 1, buffers, &stride, &offset);
         }},
        {"map of a default buffer", Result::InvalidArgument,
         [](Device& d)
         {
             // usage keeps its default, and a default buffer can't be mapped by the CPU.
             BufferDesc b;
             b.byteWidth = 16;
             b.bindFlags = BindFlags::VertexBuffer;
             std::shared_ptr<Buffer> buffer;
             d.CreateBuffer(b, nullptr, &buffer);
             MappedSubresource m;
             return d.ImmediateContext().Map(buffer.get(), 0, MapType::WriteDiscard, &m);
         }},
        {"unmap of something not mapped", Result::InvalidCall,
         [](Device& d)
         {
             // The buffer is a valid argument in the wrong state, hence InvalidCall where the bad
             // arguments above give InvalidArgument.
             BufferDesc b;
             b.byteWidth = 16;
             b.bindFlags = BindFlags::VertexBuffer;
             std::shared_ptr<Buffer> buffer;
             d.CreateBuffer(b, nullptr, &buffer);
             return d.ImmediateContext().Unmap(buffer.get(), 0);
         }},
        {"execute on a deferred context", Result::InvalidCall,
         [](Device& d)
         {
             // A deferred context records commands, and executing a list is left to the immediate
             // context. The list is empty, so its contents play no part in the refusal.
             std::unique_ptr<DeviceContext> deferred;
             d.CreateDeferredContext(&deferred);
             CommandList empty;
             return deferred->ExecuteCommandList(empty, false);
         }},
    };
    return cases;
}

}  // namespace Kiv::Gpu::Test
