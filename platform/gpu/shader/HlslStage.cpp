/*
 * Maps a shader's file name to its pipeline stage by the suffix of its stem, and a stage to its
 * two-letter name.
 */
#include "platform/gpu/shader/HlslStage.h"

namespace Kiv::GpuShader
{

std::optional<HlslStage> StageFromFileName(std::string_view fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    // Directories go first, so that a dot in a folder name cannot end the stem early.
    if (slash != std::string_view::npos)
    {
        fileName.remove_prefix(slash + 1);
    }
    // The first dot ends the stem: "Forward_GS.inc.hlsl" gives "Forward_GS". Without a dot the
    // whole name is the stem.
    const size_t dot = fileName.find('.');
    const std::string_view stem = fileName.substr(0, dot);
    // The length test keeps the index in range and asks for a character before the underscore, so
    // "_PS" alone gives nothing.
    if (stem.size() < 4 || stem[stem.size() - 3] != '_')
    {
        return std::nullopt;
    }
    const std::string_view suffix = stem.substr(stem.size() - 2);
    if (suffix == "VS")
    {
        return HlslStage::Vertex;
    }
    if (suffix == "PS")
    {
        return HlslStage::Pixel;
    }
    if (suffix == "GS")
    {
        return HlslStage::Geometry;
    }
    if (suffix == "CS")
    {
        return HlslStage::Compute;
    }
    return std::nullopt;
}

std::string_view StageShortName(HlslStage stage)
{
    switch (stage)
    {
        case HlslStage::Pixel:
            return "ps";
        case HlslStage::Vertex:
            return "vs";
        case HlslStage::Geometry:
            return "gs";
        case HlslStage::Hull:
            return "hs";
        case HlslStage::Domain:
            return "ds";
        case HlslStage::Compute:
            return "cs";
    }
    return "??";
}

}  // namespace Kiv::GpuShader
