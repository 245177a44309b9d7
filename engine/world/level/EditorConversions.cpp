#include <cmath>

#include "engine/world/level/LevelLoader.h"

CommonUtilities::Matrix4x4<float> LevelLoader::ConvertEditorTransform(const std::array<float, 16>& t,
                                                                      bool withRotation)
{
    // Element (i, j) of the result is file element (s(i), s(j)).
    constexpr int s[4] = {1, 2, 0, 3};
    CommonUtilities::Matrix4x4<float> p;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            p(i, j) = t[static_cast<std::size_t>(s[i] * 4 + s[j])];
        }
    }
    if (!withRotation)
    {
        return p;
    }
    // The angle's cosine in single precision is -4.3711388e-8, not 0; content depends on that exact value.
    const float angle = 1.5707964f;
    const float c = std::cos(angle);
    const float sn = std::sin(angle);
    CommonUtilities::Matrix4x4<float> r = p;
    for (int j = 0; j < 4; ++j)
    {
        r(0, j) = c * p(0, j) - sn * p(2, j);
        r(2, j) = sn * p(0, j) + c * p(2, j);
    }
    return r;
}

RecordText LevelLoader::MapEditorContentPath(std::string_view reference,
                                             const ComponentRecord::allocator_type& allocator)
{
    const std::size_t start = reference.find("/Game/");
    if (reference.size() < 6 || start == std::string_view::npos)
    {
        return RecordText(allocator);
    }
    // Everything from "/Game/" without a closing quote and from the last dot on, then the folder mapped and
    // the extension added, built in one string.
    std::string_view path = reference.substr(start);
    if (path.back() == '\'')
    {
        path.remove_suffix(1);
    }
    if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos)
    {
        path = path.substr(0, dot);
    }
    constexpr std::string_view modelsFolder = "/Game/Models";
    constexpr std::string_view meshesFolder = "/Meshes";
    constexpr std::string_view extension = ".fbx";
    const bool model = path.starts_with(modelsFolder);
    if (model)
    {
        path.remove_prefix(modelsFolder.size());
    }
    RecordText mapped(allocator);
    mapped.reserve((model ? meshesFolder.size() : 0) + path.size() + extension.size());
    if (model)
    {
        mapped.append(meshesFolder);
    }
    mapped.append(path).append(extension);
    return mapped;
}
