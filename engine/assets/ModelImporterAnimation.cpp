/*
 * Samples the first take of a file into matrices per frame, and separately reads the welded
 * polygons of its meshes. Both imports open a session, work on its scene, close it and pass the
 * status through Named; a stopped import skips Named. ImportAnimation needs the axes converted
 * before it evaluates transforms, and the joints, sockets and events from WalkNodes before it can
 * look up their nodes. ImportPositions asks its stop request between steps; once a stop is seen
 * the session is closed and nothing more may be read from the scene.
 */
#include <cmath>

#include "engine/assets/ModelImporter.h"
#include "engine/assets/ModelImporterSession.h"
#include "engine/assets/VertexWelder.h"

namespace ModelImporter
{
namespace
{
// The frame a time falls in, as whole frames counted from zero.
std::int64_t FrameOf(double seconds, double framesPerSecond)
{
    // The small addition catches rounding: a product of 2.9999999 gives frame 3, while 2.5 still
    // gives 2. Times before zero are rounded down as well, so -0.5 falls in frame -1.
    return static_cast<std::int64_t>(std::floor(seconds * framesPerSecond + 1e-6));
}
}  // namespace

ModelImportStatus ImportAnimation(const std::filesystem::path& path, AnimationImportResult& result)
{
    ModelImportStatus status;
    ModelImporterSession session;
    if (!session.Open(path, status))
    {
        return session.Named(path, status);
    }
    if (!session.Imported())
    {
        session.Close(status);
        return session.Named(path, status);
    }
    Kiv::Fbx::Scene& scene = session.Scene();
    result.sourceUpAxis = session.SourceUpAxis();
    result.sourceUnit = session.SourceUnit();
    // Transforms stay in the file's own units; only the axes change.
    scene.ConvertAxesToEngine();

    ImportedSkeleton skeleton;
    std::vector<ImportedEvent> events;
    std::vector<ImportedSocket> sockets;
    if (!WalkNodes(scene, 0, status, skeleton, events, sockets, -1))
    {
        session.Close(status);
        // Set after Close, so that nothing Close does to the status can replace it.
        status.status = ModelImportStatus::NoJoints;
        return session.Named(path, status);
    }
    // Filled before the takes are checked, so the names are there even when the import ends with
    // NoAnimationStack.
    for (const ImportedEvent& event : events)
    {
        result.eventNames.push_back(event.name);
    }
    if (scene.takes.empty())
    {
        session.Close(status);
        status.status = ModelImportStatus::NoAnimationStack;
        return session.Named(path, status);
    }

    const Kiv::Fbx::Take& take = scene.takes.front();
    result.name = take.name;
    result.frameRate = static_cast<float>(take.framesPerSecond);
    result.duration = take.stopSeconds - take.startSeconds;
    // Both end frames count: a take from 1 to 3 seconds at 24 frames a second runs from frame 24
    // to frame 72, which is 49 frames for a duration of 2 seconds. A last frame before the first
    // gives 0 frames, and the sampling loop does not run.
    const std::int64_t first = FrameOf(take.startSeconds, take.framesPerSecond);
    const std::int64_t last = FrameOf(take.stopSeconds, take.framesPerSecond);
    const std::int64_t count = last >= first ? last - first + 1 : 0;
    result.frameCount = static_cast<std::uint32_t>(count);
    result.frames.resize(static_cast<std::size_t>(count));

    // Node look-ups by name once, not per frame.
    const auto nodesOf = [&scene](const auto& records)
    {
        std::vector<int> nodes;
        nodes.reserve(records.size());
        for (const auto& record : records)
        {
            // Searches by the full name, prefix included. The list stays parallel to the records,
            // with a negative entry where no node is found.
            nodes.push_back(scene.FindNodeByName(record.name));
        }
        return nodes;
    };
    const std::vector<int> jointNodes = nodesOf(skeleton.joints);
    const std::vector<int> socketNodes = nodesOf(sockets);
    const std::vector<int> eventNodes = nodesOf(events);
    const CommonUtilities::Matrix4x4<float> identity;

    for (std::int64_t f = first; f <= last; ++f)
    {
        // In a take that starts at 1 second with 24 frames a second, frame 36 goes to slot 12 and
        // is evaluated at 36 / 24 - 1 = 0.5 seconds.
        AnimationImportFrame& frame = result.frames[static_cast<std::size_t>(f - first)];
        // Key times count from the start of the take.
        const double seconds = static_cast<double>(f) / take.framesPerSecond - take.startSeconds;
        for (std::size_t j = 0; j < skeleton.joints.size(); ++j)
        {
            const std::string& key = skeleton.joints[j].shortName;
            // A joint without a node gets identity matrices, so each frame has an entry for its
            // name. emplace keeps the first entry: of two joints with one short name, the later
            // one's matrices are dropped.
            if (jointNodes[j] < 0)
            {
                frame.jointLocalTransforms.emplace(key, identity);
                frame.jointGlobalTransforms.emplace(key, identity);
                continue;
            }
            frame.jointLocalTransforms.emplace(
                key, ToMatrix(scene.EvaluateLocalTransform(jointNodes[j], seconds)));
            frame.jointGlobalTransforms.emplace(
                key, ToMatrix(scene.EvaluateGlobalTransform(jointNodes[j], seconds)));
        }
        for (std::size_t s = 0; s < sockets.size(); ++s)
        {
            const std::string& key = sockets[s].name;
            if (socketNodes[s] < 0)
            {
                frame.socketGlobalTransforms.emplace(key, identity);
                frame.socketLocalTransforms.emplace(key, identity);
                continue;
            }
            frame.socketGlobalTransforms.emplace(
                key, ToMatrix(scene.EvaluateGlobalTransform(socketNodes[s], seconds)));
            frame.socketLocalTransforms.emplace(
                key, ToMatrix(scene.EvaluateLocalTransform(socketNodes[s], seconds)));
        }
        for (std::size_t e = 0; e < events.size(); ++e)
        {
            if (eventNodes[e] < 0)
            {
                continue;
            }
            const CommonUtilities::Matrix4x4<float> m =
                ToMatrix(scene.EvaluateLocalTransform(eventNodes[e], seconds));
            // Active when the translation's components do not sum to zero (a NaN sum is inactive).
            const float sum = m(3, 0) + m(3, 1) + m(3, 2);
            // Squaring lets a negative sum count as well. An inactive event gets no entry at all,
            // so this import never stores false.
            if (sum * sum > 0.0f)
            {
                frame.activeEvents.emplace(events[e].shortName, true);
            }
        }
    }

    session.Close(status);
    return session.Named(path, status);
}

ModelImportStatus ImportPositions(const std::filesystem::path& path, PositionsImportResult& result,
                                  bool triangulate, const Kiv::Fbx::StopRequest& stop)
{
    ModelImportStatus status;
    ModelImporterSession session;
    if (!session.Open(path, status, stop))
    {
        return session.Named(path, status);
    }
    // A stop leaves nothing behind: the parts read so far go, and nothing is named.
    const auto stopped = [&]
    {
        if (!stop || !stop())
        {
            return false;
        }
        result.parts.clear();
        session.Close(status);
        // A fresh status also drops the warnings raised before the stop. It is made after Close,
        // so Cancelled is what the caller sees.
        status = ModelImportStatus{};
        status.status = ModelImportStatus::Cancelled;
        return true;
    };
    Kiv::Fbx::Scene& scene = session.Scene();
    if (session.Imported() && triangulate && !scene.Triangulate())
    {
        status.AddWarning(ImportWarning::TriangulationFailed);
    }
    if (stopped())
    {
        return status;
    }
    std::vector<int> meshNodes;
    // The scene is used even when nothing was imported, so there may be no node 0 to start from;
    // the import then ends without parts.
    if (!scene.nodes.empty())
    {
        CollectMeshNodes(scene, 0, meshNodes);
    }
    scene.ConvertAxesToEngine();

    for (int nodeIndex : meshNodes)
    {
        const Kiv::Fbx::Node& node = scene.nodes[static_cast<std::size_t>(nodeIndex)];
        PositionsMeshPart part;
        part.name = node.name;
        // One welder per node: corners in different sections of the node can share a vertex,
        // corners of different nodes cannot.
        VertexWelder welder(part.vertices);
        for (int sectionIndex : node.sections)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(sectionIndex)];
            for (std::size_t p = 0; p < section.PolygonCount(); ++p)
            {
                // Asked every so many polygons: welding a million of them takes seconds in a sanitizer build.
                if (p % PolygonsBetweenStopRequests == 0 && stopped())
                {
                    return status;
                }
                std::vector<std::uint32_t> polygon;
                polygon.reserve(section.PolygonSize(p));
                // polygonOffsets has one entry more than there are polygons: with 0, 3, 7, polygon
                // 1 is made of corners 3 to 6, a quad.
                for (std::uint32_t i = section.polygonOffsets[p]; i < section.polygonOffsets[p + 1]; ++i)
                {
                    const Kiv::Fbx::Vector4& position = section.positions[section.polygonVertices[i]];
                    // Nothing but the position is set, so the position alone tells one corner's
                    // vertex from another's.
                    ImportedVertex vertex;
                    vertex.position[0] = static_cast<float>(position.x);
                    vertex.position[1] = static_cast<float>(position.y);
                    vertex.position[2] = static_cast<float>(position.z);
                    vertex.position[3] = static_cast<float>(position.w);
                    bool added = false;
                    polygon.push_back(welder.Weld(vertex, added));
                }
                part.polygons.push_back(std::move(polygon));
            }
        }
        if (!part.vertices.empty())
        {
            result.parts.push_back(std::move(part));
        }
    }

    session.Close(status);
    return session.Named(path, status);
}
}  // namespace ModelImporter
