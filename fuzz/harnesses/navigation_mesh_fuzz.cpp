// Navigation meshes read as the level loader reads them: the positions imported (triangulated, welded) and
// the navigation graph built from them. The build's work must grow with the mesh, not with its square
// (pairs of polygons sharing corners, triangles over many grid cells): an input that makes it do more
// than a few steps per vertex and corner, plus the grid's budget, is a fault.
// Seeds: Levels/**/*_NavMesh.fbx
#include <cstddef>
#include <cstdint>

#include "engine/assets/ModelImporter.h"
#include "engine/world/NavigationGraph.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    ModelImporter::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("navmesh.fbx", data, size);
    PositionsImportResult mesh;
    if (!ModelImporter::ImportPositions(path, mesh, true).Succeeded())
    {
        return 0;
    }
    std::size_t work = 0;
    for (const PositionsMeshPart& part : mesh.parts)
    {
        work += part.vertices.size();
        for (const auto& polygon : part.polygons)
        {
            work += polygon.size() + NavigationGraph::GridTestsPerNode / 8;
        }
    }
    NavigationGraph graph;
    const NavigationBuildReport report = graph.Build(mesh);
    if (report.steps > 8 * work + NavigationGraph::GridTestsAtLeast)
    {
        __builtin_trap();
    }
    return 0;
}
