/*
 * Holds the importer's single context and the helpers that the mesh and animation imports share:
 * matrix and box conversions and walks over the scene's node tree. Initialize makes the context
 * and Shutdown destroys it, so pointers and references taken from it last only until Shutdown. The
 * walks visit a node before its children and append to lists the caller owns. WalkNodes also hands
 * the nearest joint above down the tree, which is how joints, events and sockets learn their
 * parent.
 */
#include "engine/assets/ModelImporter.h"

#include <cmath>
#include <memory>

#include "engine/assets/ModelImporterContext.h"

namespace ModelImporter
{
namespace
{
std::unique_ptr<ImporterContext> gContext;
const std::string gNoError;

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The length test comes first: without it the subtraction would wrap for a text shorter than
    // the suffix, and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string ShortName(const std::string& name)
{
    // "rig:hips" becomes "hips" and "a:b:c" becomes "b:c". ReadMeshNode cuts cluster link names
    // the same way to find joints, so the two cuts must agree.
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

void Initialize()
{
    if (gContext)
    {
        return;
    }
    gContext = std::make_unique<ImporterContext>();
}

void Shutdown()
{
    gContext.reset();
}

ImporterContext* CurrentContext()
{
    return gContext.get();
}

bool IsInitialized()
{
    return gContext != nullptr;
}

const std::string& LastError()
{
    return gContext ? gContext->lastError : gNoError;
}

CommonUtilities::Matrix4x4<float> ToMatrix(const Kiv::Fbx::Matrix& matrix)
{
    CommonUtilities::Matrix4x4<float> result;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            result(r, c) =
                static_cast<float>(matrix.m[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        }
    }
    return result;
}

float MatrixElement(const CommonUtilities::Matrix4x4<float>& matrix, int flatIndex)
{
    return matrix[static_cast<std::size_t>(flatIndex)];
}

float MatrixElement(const CommonUtilities::Matrix4x4<float>& matrix, int row, int column)
{
    return matrix(row - 1, column - 1);
}

std::array<float, 6> MakeBounds(const float centre[3], const float halfExtents[3])
{
    return {centre[0] - halfExtents[0], centre[1] - halfExtents[1], centre[2] - halfExtents[2],
            centre[0] + halfExtents[0], centre[1] + halfExtents[1], centre[2] + halfExtents[2]};
}

ImportedBounds MergeBounds(const ImportedBounds& a, const ImportedBounds& b)
{
    const std::array<float, 6> ca = MakeBounds(a.centre, a.halfExtents);
    const std::array<float, 6> cb = MakeBounds(b.centre, b.halfExtents);
    ImportedBounds result;
    for (int i = 0; i < 3; ++i)
    {
        // On one axis, boxes 0 to 2 (centre 1, half 1) and 3 to 7 (centre 5, half 2) merge into 0
        // to 7: centre 3.5, half 3.5.
        const float minimum = std::min(ca[i], cb[i]);
        const float maximum = std::max(ca[i + 3], cb[i + 3]);
        result.centre[i] = (maximum + minimum) * 0.5f;
        result.halfExtents[i] = (maximum - minimum) * 0.5f;
    }
    return result;
}

void CollectMeshNodes(const Kiv::Fbx::Scene& scene, int node, std::vector<int>& nodes)
{
    for (int child : scene.nodes[static_cast<std::size_t>(node)].children)
    {
        if (scene.nodes[static_cast<std::size_t>(child)].type == Kiv::Fbx::NodeType::Mesh)
        {
            nodes.push_back(child);
        }
        // Goes on below meshes and LOD groups too, so the list also holds the meshes below LOD
        // levels; ImportMesh takes those out again.
        CollectMeshNodes(scene, child, nodes);
    }
}

void CollectLodGroupNodes(const Kiv::Fbx::Scene& scene, int node, std::vector<int>& nodes)
{
    for (int child : scene.nodes[static_cast<std::size_t>(node)].children)
    {
        if (scene.nodes[static_cast<std::size_t>(child)].type == Kiv::Fbx::NodeType::LodGroup)
        {
            nodes.push_back(child);
        }
        else
        {
            // A group inside another group is not listed; its meshes are reached through the outer
            // group's levels.
            CollectLodGroupNodes(scene, child, nodes);
        }
    }
}

bool WalkNodes(const Kiv::Fbx::Scene& scene, int node, ModelImportStatus& status, ImportedSkeleton& skeleton,
               std::vector<ImportedEvent>& events, std::vector<ImportedSocket>& sockets,
               std::int32_t parentIndex)
{
    const Kiv::Fbx::Node& n = scene.nodes[static_cast<std::size_t>(node)];
    // A node that is no joint passes its own parent index on, so a joint below a null below a
    // joint still gets the upper joint as its parent.
    std::int32_t childParent = parentIndex;
    if (n.type == Kiv::Fbx::NodeType::Null)
    {
        if (EndsWith(n.name, "_evt") || EndsWith(n.name, "_event"))
        {
            ImportedEvent event;
            event.parent = parentIndex;
            event.name = n.name;
            event.shortName = ShortName(n.name);
            events.push_back(std::move(event));
        }
        else if (EndsWith(n.name, "_skt") || EndsWith(n.name, "_socket"))
        {
            ImportedSocket socket;
            socket.transform = ToMatrix(scene.EvaluateLocalTransform(node, 0.0));
            socket.parent = parentIndex;
            socket.name = n.name;
            socket.shortName = n.name;
            sockets.push_back(std::move(socket));
        }
    }
    else if (n.type == Kiv::Fbx::NodeType::Skeleton)
    {
        ImportedJoint joint;
        joint.parent = parentIndex;
        joint.name = n.name;
        joint.shortName = ShortName(n.name);
        const auto index = static_cast<std::int32_t>(skeleton.joints.size());
        if (skeleton.jointIndexByName.contains(joint.shortName))
        {
            status.AddWarning(ImportWarning::DuplicateJointName);
        }
        // emplace keeps the first joint of a name: with "hand" at 4 and again at 9, the name finds
        // 4. The second joint is still appended, so indices and parents stay valid.
        skeleton.jointIndexByName.emplace(joint.shortName, index);
        skeleton.joints.push_back(std::move(joint));
        if (parentIndex >= 0)
        {
            skeleton.joints[static_cast<std::size_t>(parentIndex)].children.push_back(index);
        }
        childParent = index;
    }
    for (int child : n.children)
    {
        WalkNodes(scene, child, status, skeleton, events, sockets, childParent);
    }
    // Looks at the whole skeleton, not at what this call added, so the answers of the recursive
    // calls can be ignored.
    return !skeleton.joints.empty();
}

}  // namespace ModelImporter
