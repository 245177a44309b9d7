#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AnimationImportResult.h"
#include "engine/assets/ImportedSkeleton.h"
#include "engine/assets/ImportedVertex.h"
#include "engine/assets/ModelImportResult.h"
#include "engine/assets/ModelImportStatus.h"
#include "engine/assets/PositionsImportResult.h"
#include "engine/core/math/Matrix4x4.h"
#include "platform/fbx/FbxMatrix.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxStopRequest.h"

// Turns FBX files into plain records. One process-wide importer context; imports must not run on two
// threads at once (the importer takes no lock).
namespace ModelImporter
{
// Creates the context when none exists.
void Initialize();
// Destroys the context; imports answer NotInitialized until the next Initialize.
void Shutdown();
bool IsInitialized();
// The reader's text of the last import that ended with SdkError; empty without a context.
const std::string& LastError();

// Imports. Paths are file-system paths (already resolved against the asset root).
ModelImportStatus ImportMesh(const std::filesystem::path& path, ModelImportResult& result, bool forceTangents,
                             bool weldVertices);
ModelImportStatus ImportAnimation(const std::filesystem::path& path, AnimationImportResult& result);
// The polygons of every mesh node, welded by position. The stop request (empty: never) is asked before the
// file is read, while it is read (Kiv::Fbx::FbxManager::Import), once the read is done and every
// PolygonsBetweenStopRequests polygons while each node's polygons are welded: a stop ends the import with
// status Cancelled and no parts.
ModelImportStatus ImportPositions(const std::filesystem::path& path, PositionsImportResult& result,
                                  bool triangulate, const Kiv::Fbx::StopRequest& stop = {});
// A few milliseconds' welding, even in a sanitizer build.
inline constexpr std::size_t PolygonsBetweenStopRequests = 4096;

// Shared helpers.
CommonUtilities::Matrix4x4<float> ToMatrix(const Kiv::Fbx::Matrix& matrix);
float MatrixElement(const CommonUtilities::Matrix4x4<float>& matrix, int flatIndex);
float MatrixElement(const CommonUtilities::Matrix4x4<float>& matrix, int row, int column);  // 1-based
std::uint64_t VertexHash(const ImportedVertex& vertex);
// Minimum and maximum corners (x, y, z, x, y, z) of the box around the centre.
std::array<float, 6> MakeBounds(const float centre[3], const float halfExtents[3]);
ImportedBounds MergeBounds(const ImportedBounds& a, const ImportedBounds& b);
// Appends the mesh nodes below the node, pre-order (the node itself is not tested).
void CollectMeshNodes(const Kiv::Fbx::Scene& scene, int node, std::vector<int>& nodes);
// Appends the LOD-group nodes below the node, without descending into them.
void CollectLodGroupNodes(const Kiv::Fbx::Scene& scene, int node, std::vector<int>& nodes);

// Builds the skeleton from the node and everything below it; events and sockets are listed on the side.
// True when the skeleton holds at least one joint afterwards.
bool WalkNodes(const Kiv::Fbx::Scene& scene, int node, ModelImportStatus& status, ImportedSkeleton& skeleton,
               std::vector<ImportedEvent>& events, std::vector<ImportedSocket>& sockets,
               std::int32_t parentIndex);

// Reads one mesh node into parts (one per material slot that has triangles).
void ReadMeshNode(const Kiv::Fbx::Scene& scene, int node, ImportedSkeleton& skeleton,
                  ModelImportStatus& status, std::vector<ImportedMeshPart>& parts, bool weldVertices);
ImportedMaterial ReadMaterial(const Kiv::Fbx::Material& material);
ImportedTextureRef ReadTexture(const Kiv::Fbx::Material& material, std::string_view property);
}  // namespace ModelImporter
