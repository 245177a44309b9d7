#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AnimationOverrides.h"
#include "engine/assets/ModelImportStatus.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/Mesh.h"

class Material;
struct ImportedSkeleton;
struct ImportedVertex;

namespace Kiv
{
class RefusalRecording;

// The engine service that loads meshes, materials and animation clips once and shares them by name for
// the rest of the process. Keys are exact texts (callers pass resolved paths, or a built-in name such as
// "Cube"); entries are only added. The library takes no lock: the main thread uses it at start-up and the
// level-loading thread while a level is built, never both at once.
class MeshLibrary
{
public:
    MeshLibrary();
    MeshLibrary(const MeshLibrary&) = delete;
    MeshLibrary& operator=(const MeshLibrary&) = delete;

    // The built-in "Cube" and "Plane", then the default material "M_Default".
    void LoadDefaults();

    // The cached mesh, else the model imported from the path and cached under it. Empty when the import
    // fails. A file that is there but refused (ModelImportStatus::Refused) is remembered for the session: a
    // later call gets none at once, without reading it again, and the refusal is named again in each level
    // load that asks for it. A missing file is looked for again at the next call.
    std::shared_ptr<Mesh> GetMesh(const std::string& path);
    // Imports the model at the path into a new mesh; none when the import fails. The cache is not used.
    std::unique_ptr<Mesh> ImportMesh(const std::string& path);

    // The named material, else the default material (a name that failed once is not read again). What the
    // material's load refused (its file, its shaders, its textures) is named again in each later level load
    // that asks for it.
    std::shared_ptr<Material> GetMaterial(const std::string& name);

    // Store the built-in meshes, replacing an entry of the same name.
    void CreateCube();
    void CreatePlane();

    // The clip cached under "with_override:" + clip name + path, imported on a miss; empty when the import
    // fails (an animation file that is there but refused is remembered as a model is). The overrides are not
    // part of the key: whichever call imports first decides the clip both return afterwards.
    std::shared_ptr<Mesh::Animation> GetAnimation(const std::string& clipName, const std::string& path);
    std::shared_ptr<Mesh::Animation> GetAnimationWithOverrides(const std::string& clipName,
                                                               const std::string& path,
                                                               AnimationOverrides overrides);
    // A new clip from the animation file at the path (not looping); empty when the import fails. The cache
    // is not used.
    std::shared_ptr<Mesh::Animation> ImportAnimation(const std::string& path);
    // The same with a playback speed and a frame window. A speed that is not a finite number above 0
    // counts as not given.
    std::shared_ptr<Mesh::Animation> ImportAnimationWithOverrides(const std::string& path,
                                                                  const AnimationOverrides& overrides);

    // An imported vertex as a mesh vertex: position (w = 1), colour set 0, normal, tangent, skin and UV sets
    // 0 and 1, copied bit for bit. An influence on a joint beyond the skeleton's limit is dropped (bone 0,
    // weight 0), since the skeleton refuses such joints.
    static MeshVertex ConvertVertex(const ImportedVertex& vertex);
    // Fills the mesh's skeleton with the imported joints (at most Skeleton::MaxJoints; the rest are
    // refused) and sockets. A socket whose joint is not in the list keeps its socket entry but is listed
    // on no joint.
    static void FillSkeleton(const ImportedSkeleton& imported, Skeleton& skeleton);

private:
    void LoadDefaultMaterial();
    std::unique_ptr<Mesh> ImportMesh(const std::string& path, ModelImportStatus& status);
    std::shared_ptr<Mesh::Animation> ImportAnimation(const std::string& path,
                                                     const AnimationOverrides& overrides,
                                                     ModelImportStatus& status);
    // Whether the file was refused for this use before (then named again); remembers it when this import
    // refused it.
    static bool RefusedBefore(const std::unordered_set<std::string>& refused, const std::string& path);
    // Keeps what the recording holds as what the material's load refused.
    void KeepRefusals(const std::string& name, RefusalRecording& recording);
    static void RememberIfRefused(std::unordered_set<std::string>& refused, const std::string& path,
                                  const ModelImportStatus& status);

    std::unordered_map<std::string, std::shared_ptr<Mesh>> myMeshes;
    std::unordered_map<std::string, std::shared_ptr<Mesh::Animation>> myAnimations;
    std::unordered_map<std::string, std::shared_ptr<Material>> myMaterials;
    // Files refused in this session as models and as animation files, apart, by the path they were asked for
    // by: a model that holds no animation is no clip, and still a model.
    std::unordered_set<std::string> myRefusedModels;
    std::unordered_set<std::string> myRefusedClips;
    // What the load of each material refused, by the material's name, for the materials whose load named any.
    std::unordered_map<std::string, std::vector<RefusedFiles::Naming>> myMaterialRefusals;
    bool myDefaultMaterialLoaded = false;
};
}  // namespace Kiv
