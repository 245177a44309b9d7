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

std::string LevelLoader::MapEditorContentPath(std::string_view reference)
{
    const std::size_t start = reference.find("/Game/");
    if (reference.size() < 6 || start == std::string_view::npos)
    {
        return {};
    }
    std::string path;
    path.reserve(reference.size() - start + 4);
    path.assign(reference.substr(start));
    if (!path.empty() && path.back() == '\'')
    {
        path.pop_back();
    }
    if (const std::size_t dot = path.rfind('.'); dot != std::string::npos)
    {
        path.erase(dot);
    }
    constexpr std::string_view modelsFolder = "/Game/Models";
    if (path.starts_with(modelsFolder))
    {
        path.replace(0, modelsFolder.size(), "/Meshes");
    }
    path += ".fbx";
    return path;
}
