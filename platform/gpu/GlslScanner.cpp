/*
 * Reads resource bindings and vertex inputs out of GLSL text with regular expressions, without
 * compiling it. ScanGlsl strips comments first, so that disabled declarations are not found, then
 * collects uniform blocks, samplers and images, assigns texture units and, for a vertex shader,
 * gathers the inputs. Bindings and locations have to be written as plain decimal numbers, since
 * macros and expressions are not evaluated. The first declaration that breaks a limit ends the
 * scan with a message in *error, and *out is written only on success.
 */
#include "platform/gpu/GlslScanner.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace Kiv::Gpu
{
namespace
{

std::string StripComments(std::string_view source)
{
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        if (source[i] == '/' && i + 1 < source.size() && source[i + 1] == '/')
        {
            // Stops on the newline, which the outer loop then steps over; the one pushed below
            // takes its place.
            while (i < source.size() && source[i] != '\n')
            {
                ++i;
            }
            out.push_back('\n');
        }
        else if (source[i] == '/' && i + 1 < source.size() && source[i + 1] == '*')
        {
            i += 2;
            while (i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/'))
            {
                ++i;
            }
            ++i;
            out.push_back(' ');
        }
        else
        {
            out.push_back(source[i]);
        }
    }
    return out;
}

// Value of "key = N" inside a layout qualifier, or -1.
long LayoutValue(const std::string& qualifiers, const char* key)
{
    // The word boundary keeps the key from matching the tail of a longer word. With the key
    // binding, "std140, binding = 3" gives 3.
    const std::regex re(std::string("\\b") + key + "\\s*=\\s*([0-9]+)");
    std::smatch m;
    if (std::regex_search(qualifiers, m, re))
    {
        return std::stol(m[1].str());
    }
    return -1;
}

// Splits a sampler type into its parts: usampler2DArray gives Texture2DArray with integer and
// unsignedInteger true and shadow false. On false the outputs are untouched, and ScanGlsl goes on
// to test for an image.
bool SamplerShape(const std::string& type, ViewDimension* dimension, bool* shadow, bool* integer,
                  bool* unsignedInteger)
{
    static const std::regex re("^([iu]?)sampler(1D|2D|3D|Cube)(Array)?(Shadow)?$");
    std::smatch m;
    if (!std::regex_match(type, m, re))
    {
        return false;
    }
    *integer = !m[1].str().empty();
    *unsignedInteger = m[1].str() == "u";
    *shadow = m[4].matched;
    const std::string base = m[2].str();
    const bool array = m[3].matched;
    if (base == "1D")
    {
        *dimension = array ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
    }
    else if (base == "2D")
    {
        *dimension = array ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
    }
    else if (base == "3D")
    {
        *dimension = ViewDimension::Texture3D;
    }
    else
    {
        *dimension = array ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
    }
    return true;
}

// ivec3 gives 3 with *integer true; float gives 1 with it false.
uint32_t ComponentsOf(const std::string& type, bool* integer)
{
    static const std::regex re("^([iu]?)vec([234])$");
    std::smatch m;
    if (std::regex_match(type, m, re))
    {
        *integer = !m[1].str().empty();
        return static_cast<uint32_t>(m[2].str()[0] - '0');
    }
    *integer = (type == "int" || type == "uint");
    return 1;
}

}  // namespace

bool ScanGlsl(ShaderStage stage, std::string_view source, ShaderReflection* out, std::string* error)
{
    const std::string text = StripComments(source);
    ShaderReflection reflection;

    // Uniform blocks: layout(...) uniform Name {
    static const std::regex blockRe(R"(layout\s*\(([^)]*)\)\s*uniform\s+(\w+)\s*\{)");
    // The iterator refers to both text and the expression, so they have to outlive the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), blockRe); it != std::sregex_iterator();
         ++it)
    {
        const long binding = LayoutValue((*it)[1].str(), "binding");
        if (binding < 0 || binding >= static_cast<long>(ConstantBufferSlotCount))
        {
            *error = "uniform block '" + (*it)[2].str() + "' needs a binding between 0 and 14";
            return false;
        }
        reflection.constantBuffers.push_back({(*it)[2].str(), static_cast<uint32_t>(binding)});
    }

    // Opaque uniforms: layout(...) uniform type name;
    static const std::regex opaqueRe(R"(layout\s*\(([^)]*)\)\s*uniform\s+(?:\w+\s+)*?(\w+)\s+(\w+)\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), opaqueRe); it != std::sregex_iterator();
         ++it)
    {
        // The pattern allows extra words before the type: "uniform highp sampler2D albedo_s3;"
        // yields type sampler2D and name albedo_s3. Uniforms that are neither sampler nor image
        // match too and are passed over.
        const std::string qualifiers = (*it)[1].str();
        const std::string type = (*it)[2].str();
        const std::string name = (*it)[3].str();
        const long binding = LayoutValue(qualifiers, "binding");
        ShaderTextureUse use;
        if (SamplerShape(type, &use.dimension, &use.shadow, &use.integer, &use.unsignedInteger))
        {
            if (binding < 0 || binding >= static_cast<long>(ShaderResourceSlotCount))
            {
                *error = "sampler '" + name + "' needs a binding between 0 and 127";
                return false;
            }
            use.uniformName = name;
            use.textureReg = static_cast<uint32_t>(binding);
            static const std::regex samplerSuffix(R"(_s([0-9]+)$)");
            std::smatch m;
            // The end of the name carries the sampler register: albedo_s3 sets samplerReg to 3.
            // Without such an ending the field keeps its default.
            if (std::regex_search(name, m, samplerSuffix))
            {
                const long s = std::stol(m[1].str());
                if (s >= static_cast<long>(SamplerSlotCount))
                {
                    *error = "sampler '" + name + "' names a sampler register above 15";
                    return false;
                }
                use.samplerReg = static_cast<uint32_t>(s);
            }
            reflection.textures.push_back(use);
        }
        else if (type.rfind("image", 0) == 0 || type.rfind("iimage", 0) == 0 || type.rfind("uimage", 0) == 0)
        {
            if (binding < 0 || binding >= static_cast<long>(UnorderedAccessSlotCount))
            {
                *error = "image '" + name + "' needs a binding between 0 and 7";
                return false;
            }
            reflection.images.push_back({name, static_cast<uint32_t>(binding)});
        }
    }
    if (reflection.textures.size() > TextureUnitsPerStage)
    {
        *error = "more than 32 textures in one stage";
        return false;
    }
    // Units follow the order of declaration, not the binding: samplers at bindings 5 and 2 get the
    // stage's base and base + 1. Packed this way, a register as high as 127 still fits into the
    // stage's 32 units.
    for (size_t i = 0; i < reflection.textures.size(); ++i)
    {
        reflection.textures[i].unit = TextureUnitBase(stage) + static_cast<uint32_t>(i);
    }

    if (stage == ShaderStage::Vertex)
    {
        static const std::regex inputRe(R"(layout\s*\(([^)]*)\)\s*in\s+(\w+)\s+(\w+)\s*;)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), inputRe); it != std::sregex_iterator();
             ++it)
        {
            const long location = LayoutValue((*it)[1].str(), "location");
            if (location < 0 || location >= static_cast<long>(16))
            {
                *error = "vertex input '" + (*it)[3].str() + "' needs a location between 0 and 15";
                return false;
            }
            ShaderInputUse input;
            std::string name = (*it)[3].str();
            // Splits the trailing digits off as the semantic index: texcoord1 becomes TEXCOORD
            // with index 1, and position becomes POSITION with index 0.
            size_t digits = name.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            {
                --digits;
            }
            input.semanticIndex =
                digits < name.size() ? static_cast<uint32_t>(std::stoul(name.substr(digits))) : 0;
            input.semanticName = name.substr(0, digits);
            std::transform(input.semanticName.begin(), input.semanticName.end(), input.semanticName.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            input.location = static_cast<uint32_t>(location);
            input.components = ComponentsOf((*it)[2].str(), &input.integer);
            reflection.inputs.push_back(input);
        }
    }
    *out = std::move(reflection);
    return true;
}

}  // namespace Kiv::Gpu
