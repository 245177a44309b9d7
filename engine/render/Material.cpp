/*
 * Parameter values reach the material's block by name: a typed setter passes its C++ type and raw
 * bytes to Write, which finds the parameter through parameterIndex, checks type and range and
 * copies into materialBuffer. Textures go through textureSlots instead, whose keys are lower case,
 * so case matters for parameter names but not for texture names. Both maps have to be filled
 * first; while they are empty the setters return false and change nothing.
 */
#include "engine/render/Material.h"

#include <cstring>

#include "engine/render/AsciiCase.h"
#include "engine/render/Texture.h"

const MaterialParameter* Material::FindParameter(std::string_view name) const
{
    const auto found = parameterIndex.find(name);
    return found == parameterIndex.end() ? nullptr : &parameters[found->second];
}

bool Material::Write(std::string_view name, std::type_index type, const void* value, std::size_t size)
{
    // The offset is tested before the subtraction so that the unsigned difference cannot wrap. At
    // offset 120 a 16-byte value is refused, as only 8 bytes are left.
    const MaterialParameter* parameter = FindParameter(name);
    // Set-up refuses parameters that do not fit the block; the check here keeps a hand-made parameter
    // list from writing past it.
    if (parameter == nullptr || parameter->type != type || parameter->offset > BufferSize ||
        size > BufferSize - parameter->offset)
    {
        return false;
    }
    std::memcpy(materialBuffer.data() + parameter->offset, value, size);
    return true;
}

bool Material::SetFloat(std::string_view name, float value)
{
    return Write(name, typeid(float), &value, sizeof(value));
}

bool Material::SetFloat2(std::string_view name, const CommonUtilities::Vector2<float>& value)
{
    const float values[2] = {value.x, value.y};
    return Write(name, typeid(CommonUtilities::Vector2<float>), values, sizeof(values));
}

bool Material::SetFloat4(std::string_view name, const CommonUtilities::Vector4<float>& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    return Write(name, typeid(CommonUtilities::Vector4<float>), values, sizeof(values));
}

bool Material::SetUint(std::string_view name, std::uint32_t value)
{
    return Write(name, typeid(unsigned int), &value, sizeof(value));
}

bool Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture)
{
    const auto slot = textureSlots.find(LowerCaseAscii(name));
    if (slot == textureSlots.end() || slot->second >= TextureSlotCount)
    {
        return false;
    }
    textures[slot->second] = std::move(texture);
    return true;
}

bool Material::SetTexturePath(std::string_view name, const std::filesystem::path& path)
{
    if (!textureSlots.contains(LowerCaseAscii(name)))
    {
        return false;
    }
    std::filesystem::path relative;
    bool inTextures = false;
    // The first part spelled exactly "Textures" switches copying on for the rest:
    // "C:/Game/Textures/Rock/a.png" becomes "Textures/Rock/a.png".
    for (const std::filesystem::path& part : path)
    {
        inTextures = inTextures || part == "Textures";
        if (inTextures)
        {
            relative /= part;
        }
    }
    if (relative.empty())
    {
        return false;
    }
    // A second path under the same spelling replaces the first, while another letter case makes a
    // separate entry.
    texturePaths.insert_or_assign(std::string(name), std::move(relative));
    return true;
}
