/*
 * Runs the physics world on top of Bullet: it owns the scenes and materials, builds bodies and
 * cooked meshes, and steps the active scene. Initialize creates the Impl that the other operations
 * test for, then reads the materials file. CreateScene and SetActiveScene have to come before
 * bodies, controllers or steps, since these all go to the active scene. A step collects poses and
 * trigger events into shared lists and then hands them to the event callback. Materials are looked
 * up by name through the material library, with the default material as the fallback.
 */
#include "engine/world/physics/PhysicsInterface.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/BulletConversions.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/ControllerManager.h"
#include "engine/world/physics/ConvexMesh.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsMaterial.h"
#include "engine/world/physics/PhysicsScene.h"
#include "engine/world/physics/PositionWelder.h"
#include "engine/world/physics/RigidActor.h"
#include "engine/world/physics/SimulationEventCallback.h"
#include "engine/world/physics/TriangleMesh.h"

namespace Kiv
{
namespace
{
// Both limits are checked against the input as given, before welding lowers the count.
constexpr std::size_t kMaxConvexPoints = 255;
constexpr std::size_t kMaxTriangleMeshVertices = 8192;
// Vertices closer than this (centimetres) are merged when a mesh is cooked.
constexpr float kWeldTolerance = 1.0f;
// Shapes keep a thin margin; Bullet's default assumes metres.
constexpr float kShapeMargin = 0.5f;

// Two touching materials combine by their average.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// NaN and infinity fail as well as 0 and negatives, so one test covers sizes and scales.
bool Positive(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// A position that is not a finite number makes no surface to collide with, and no weld cell.
bool AllFinite(std::span<const CommonUtilities::Vector3<float>> positions)
{
    return std::all_of(positions.begin(), positions.end(),
                       [](const CommonUtilities::Vector3<float>& p)
                       { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); });
}

// Unlisted values fall to Static, which is why CreateRigidActor checks the range of the type
// before it calls this.
PhysicsObjectKind KindOf(PhysXActorType type)
{
    switch (type)
    {
        case PhysXActorType::Dynamic:
            return PhysicsObjectKind::Dynamic;
        case PhysXActorType::Kinematic:
            return PhysicsObjectKind::Kinematic;
        case PhysXActorType::Trigger:
            return PhysicsObjectKind::Trigger;
        default:
            return PhysicsObjectKind::Static;
    }
}
}  // namespace

// All state that exists once Initialize has run; a null Impl is what marks the service as not
// started.
struct PhysicsInterface::Impl
{
    Impl(float length, float speed) : toleranceLength(length), toleranceSpeed(speed)
    {
        scenes.max_load_factor(1.0f);
        scenes.reserve(8);
        // Bullet keeps these as process-wide settings. (Its contact breaking threshold is a factor of each
        // shape's size, so it needs no change for centimetres.)
        gCalculateCombinedFrictionCallback = &AverageFriction;
        // Bullet by itself multiplies the two values, so 0.8 against 0.5 would give 0.4 where the
        // average gives 0.65.
        gCalculateCombinedRestitutionCallback = &AverageRestitution;
        // The order is static friction, dynamic friction, restitution, as in CreateMaterial.
        materials.push_back({0.8f, 0.8f, 0.1f});
        defaultMaterial = &materials.back();
    }

    float toleranceLength;
    float toleranceSpeed;
    SimulationEventCallback simulationCallback;
    // A deque keeps its elements in place when one is added at the end. Bodies, the material
    // library and defaultMaterial hold plain pointers into it, which a growing vector would break.
    std::deque<PhysicsMaterial> materials;
    const PhysicsMaterial* defaultMaterial = nullptr;
    // A plain pointer into scenes, so DestroyScene has to reset it before the scene is erased.
    PhysicsScene* activeScene = nullptr;
    // Kept apart from activeScene because a trigger handler may switch the active scene and then
    // destroy the one whose events are still being delivered.
    PhysicsScene* dispatchingScene = nullptr;  // the scene whose trigger events are being delivered
    // Each scene sits behind a unique_ptr, so the pointers handed out stay valid while the map
    // grows.
    std::unordered_map<std::string, std::unique_ptr<PhysicsScene>> scenes;
    // Reused every step.
    std::vector<PoseUpdate> poses;
    std::vector<TriggerEvent> triggerEvents;
};

PhysicsInterface::PhysicsInterface(float toleranceLength, float toleranceSpeed)
    : toleranceLength(toleranceLength), toleranceSpeed(toleranceSpeed)
{
}

// Scenes are freed first, while the materials and the event callback in Impl still exist.
PhysicsInterface::~PhysicsInterface()
{
    if (impl != nullptr)
    {
        impl->activeScene = nullptr;
        impl->scenes.clear();
    }
}

void PhysicsInterface::Initialize()
{
    if (impl != nullptr)
    {
        return;
    }
    // Impl has to exist before LoadMaterials runs, because that method skips the entries of the
    // file without it. The material library service also has to be registered by then, or the file
    // is not read.
    impl = std::make_unique<Impl>(toleranceLength, toleranceSpeed);
    ServiceRegistry::Register(std::make_unique<GeometryLibrary>());
    materialsPath = ResolveAssetPath("Configuration/PhysicsMaterials.json");
    // A path the file system cannot follow counts as a missing file (and is named in the log).
    if (FileExists(materialsPath))
    {
        LoadMaterials(materialsPath);
    }
}

// The scene stays owned by the service, and the returned pointer is valid until DestroyScene or
// the end of the service.
PhysicsScene* PhysicsInterface::CreateScene(const std::string& name)
{
    if (impl == nullptr)
    {
        return nullptr;
    }
    if (const auto it = impl->scenes.find(name); it != impl->scenes.end())
    {
        return it->second.get();
    }
    auto scene = std::make_unique<PhysicsScene>(impl->toleranceLength, impl->toleranceSpeed);
    PhysicsScene* raw = scene.get();
    impl->scenes.emplace(name, std::move(scene));
    return raw;
}

void PhysicsInterface::SetActiveScene(const std::string& name)
{
    if (impl == nullptr)
    {
        return;
    }
    const auto it = impl->scenes.find(name);
    if (it == impl->scenes.end())
    {
        return;
    }
    impl->activeScene = it->second.get();
    // Pairs gathered so far come from the scene that was active before. They are dropped even when
    // the same scene is set again.
    impl->simulationCallback.ClearContactPairs();
}

// Both plain pointers to the scene are cleared before the erase frees it. Afterwards there may be
// no active scene, and Step and the create methods then do nothing until another is set.
bool PhysicsInterface::DestroyScene(const std::string& name)
{
    if (impl == nullptr)
    {
        return false;
    }
    const auto it = impl->scenes.find(name);
    if (it == impl->scenes.end())
    {
        return false;
    }
    if (impl->activeScene == it->second.get())
    {
        impl->activeScene = nullptr;
    }
    if (impl->dispatchingScene == it->second.get())
    {
        // A trigger handler of this scene's step: the step's remaining events name its objects.
        impl->simulationCallback.AbandonTriggers();
        impl->dispatchingScene = nullptr;
    }
    impl->scenes.erase(it);
    return true;
}

// The order matters: the lists are emptied, the scene simulates into them, moved poses are
// delivered, and trigger events go out last, so handlers run after the poses have been passed on.
void PhysicsInterface::Step(float dt)
{
    if (impl == nullptr || impl->activeScene == nullptr)
    {
        return;
    }
    impl->simulationCallback.ClearContactPairs();
    // Clearing keeps the memory of both vectors, so later steps seldom need to allocate.
    impl->poses.clear();
    impl->triggerEvents.clear();
    impl->activeScene->Step(dt, impl->poses, impl->triggerEvents);
    impl->simulationCallback.onAdvance(impl->poses.data(), impl->poses.size());
    // The events are dispatched from the service's own list, so a handler may create bodies or even
    // destroy the scene (which ends the dispatch).
    impl->dispatchingScene = impl->activeScene;
    impl->simulationCallback.onTrigger(impl->triggerEvents.data(), impl->triggerEvents.size());
    // Ends the window in which DestroyScene abandons the remaining events.
    impl->dispatchingScene = nullptr;
}

PhysicsScene* PhysicsInterface::GetActiveScene() const
{
    return impl != nullptr ? impl->activeScene : nullptr;
}

PhysicsScene* PhysicsInterface::FindScene(const std::string& name) const
{
    if (impl == nullptr)
    {
        return nullptr;
    }
    const auto it = impl->scenes.find(name);
    return it != impl->scenes.end() ? it->second.get() : nullptr;
}

const PhysicsMaterial* PhysicsInterface::GetDefaultMaterial() const
{
    return impl != nullptr ? impl->defaultMaterial : nullptr;
}

// An unknown name is not an error: the library answers with the default material and remembers it
// under that name. The fallback at the end covers a null from the library, for example when this
// service is not the registered one.
const PhysicsMaterial* PhysicsInterface::GetMaterial(const std::string& name) const
{
    if (impl == nullptr)
    {
        return nullptr;
    }
    PhysXMaterialLibrary* library = ServiceRegistry::Get<PhysXMaterialLibrary>();
    if (library == nullptr)
    {
        return impl->defaultMaterial;
    }
    const PhysicsMaterial* material = library->GetMaterial(name);
    return material != nullptr ? material : impl->defaultMaterial;
}

// Refuses non-finite or negative values and a restitution above 1; friction may exceed 1. Every
// accepted call adds a new material, even for equal values, and it lives as long as the service.
const PhysicsMaterial* PhysicsInterface::CreateMaterial(float staticFriction, float dynamicFriction,
                                                        float restitution)
{
    if (impl == nullptr)
    {
        return nullptr;
    }
    if (!std::isfinite(staticFriction) || !std::isfinite(dynamicFriction) || !std::isfinite(restitution) ||
        staticFriction < 0.0f || dynamicFriction < 0.0f || restitution < 0.0f || restitution > 1.0f)
    {
        return nullptr;
    }
    impl->materials.push_back({staticFriction, dynamicFriction, restitution});
    return &impl->materials.back();
}

SimulationEventCallback* PhysicsInterface::GetSimulationEventCallback() const
{
    return impl != nullptr ? &impl->simulationCallback : nullptr;
}

// Works in three stages: build the collision shape, build a Bullet body around it, then give both
// to the active scene. Sizes or a mesh that cannot be used leave the shape null, and the method
// returns null before any body exists. The scene owns the returned actor.
RigidActor* PhysicsInterface::CreateRigidActor(const RigidActorDesc& desc)
{
    if (impl == nullptr || impl->activeScene == nullptr)
    {
        return nullptr;
    }
    // A number beyond the last type, such as one made by a cast, is refused here; KindOf would
    // quietly turn it into a static body.
    if (static_cast<std::uint8_t>(desc.actorType) > static_cast<std::uint8_t>(PhysXActorType::Trigger))
    {
        return nullptr;
    }
    const PhysicsObjectKind kind = KindOf(desc.actorType);
    // Only the two mesh cases use the scale. Spheres, capsules and boxes take their size from the
    // descriptor alone.
    const CommonUtilities::Vector3<float> scale = ScaleOfMatrix(desc.pose);

    std::unique_ptr<btCollisionShape> shape;
    // These references travel with the actor, so a cooked mesh outlives its entry in a cache for
    // as long as a body uses it.
    std::shared_ptr<const ConvexMesh> convex;
    std::shared_ptr<const TriangleMesh> triangles;
    switch (desc.geometryType)
    {
        case PhysXGeometryType::Sphere:
            if (Positive(desc.radius))
            {
                shape = std::make_unique<btSphereShape>(desc.radius);
            }
            break;
        case PhysXGeometryType::Capsule:
            // Bullet's capsule stands along y, which is where the capsule of a body is meant to stand.
            if (Positive(desc.radius) && std::isfinite(desc.halfHeight) && desc.halfHeight >= 0.0f)
            {
                // Bullet wants the full distance between the two end spheres, without the caps. A
                // half height of 50 with radius 30 passes 100 and stands 160 tall; a half height
                // of 0 gives a sphere.
                shape = std::make_unique<btCapsuleShape>(desc.radius, 2.0f * desc.halfHeight);
            }
            break;
        case PhysXGeometryType::Box:
            if (Positive(desc.boxHalfExtents.x) && Positive(desc.boxHalfExtents.y) &&
                Positive(desc.boxHalfExtents.z))
            {
                auto box = std::make_unique<btBoxShape>(Bullet::ToBullet(desc.boxHalfExtents));
                // The margin is a tenth of the thinnest half extent, at most 0.5. Half extents of
                // 50, 50 and 2 give 0.2, while 5 or more on every axis gives 0.5. A fixed 0.5
                // could be thicker than a very flat box.
                box->setMargin(std::min(
                    kShapeMargin,
                    0.1f * std::min({desc.boxHalfExtents.x, desc.boxHalfExtents.y, desc.boxHalfExtents.z})));
                shape = std::move(box);
            }
            break;
        case PhysXGeometryType::ConvexMesh:
            if (desc.convexMesh != nullptr && Positive(scale.x) && Positive(scale.y) && Positive(scale.z))
            {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const auto& p : desc.convexMesh->GetPoints())
                {
                    // Passing false puts off recomputing the bounds for each point. The
                    // setLocalScaling call after the loop recomputes them once, so it has to stay
                    // even for a scale of 1.
                    hull->addPoint(Bullet::ToBullet(p), false);
                }
                hull->setLocalScaling(Bullet::ToBullet(scale));
                hull->setMargin(kShapeMargin);
                convex = desc.convexMesh;
                shape = std::move(hull);
            }
            break;
        case PhysXGeometryType::TriangleMesh:
            // A moving body cannot be simulated with a triangle mesh.
            if (kind == PhysicsObjectKind::Dynamic)
            {
                KIV_LOG_WARN("Triangle mesh refused on the dynamic body {}", desc.name);
                return nullptr;
            }
            if (desc.triangleMesh != nullptr && Positive(scale.x) && Positive(scale.y) && Positive(scale.z))
            {
                // The scaled shape wraps the cooked one without copying it, so bodies of different
                // scales can share one mesh. Bullet's constructor takes a non-const pointer, hence
                // the cast; the shared shape must not be changed through it.
                shape = std::make_unique<btScaledBvhTriangleMeshShape>(
                    const_cast<btBvhTriangleMeshShape*>(&desc.triangleMesh->GetShape()),
                    Bullet::ToBullet(scale));
                // The wrapper holds just a plain pointer to the cooked shape, so this reference is
                // what keeps that shape alive.
                triangles = desc.triangleMesh;
            }
            break;
        default:
            // Any other geometry type becomes a cube with edges of 1 cm.
            shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            break;
    }
    if (shape == nullptr)
    {
        return nullptr;
    }

    const bool dynamic = kind == PhysicsObjectKind::Dynamic;
    // Bullet treats a body of mass 0 as static, which is the starting point for static, kinematic
    // and trigger bodies.
    const btScalar mass = dynamic ? 1.0f : 0.0f;
    // Bodies have unit mass. A unit inertia would be tiny against shapes measured in centimetres (a
    // touch would spin a box wildly and let it tunnel), so the inertia of the shape at unit mass is used.
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (dynamic)
    {
        // For a sphere of radius 50 this gives 0.4 * 1 * 50 * 50 = 1000 on each axis.
        shape->calculateLocalInertia(mass, inertia);
    }
    // No motion state is passed, so the start transform has to be set by hand, and movement comes
    // back through the pose list of Step.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
    info.m_startWorldTransform = Bullet::ToBullet(MatrixToPose(desc.pose));
    const PhysicsMaterial* material = desc.material != nullptr ? desc.material : impl->defaultMaterial;
    // A Bullet body has one sliding friction value, so the static friction of the material plays
    // no part here.
    info.m_friction = material->dynamicFriction;
    info.m_restitution = material->restitution;
    if (dynamic || kind == PhysicsObjectKind::Kinematic)
    {
        info.m_linearDamping = 0.1f;
        info.m_angularDamping = 0.1f;
        // This threshold is a speed and scales with the length unit: a tolerance length of 100
        // gives 5. The angular one does not depend on length and stays fixed.
        info.m_linearSleepingThreshold = 0.05f * impl->toleranceLength;
        info.m_angularSleepingThreshold = 0.1f;
    }
    auto body = std::make_unique<btRigidBody>(info);
    switch (kind)
    {
        case PhysicsObjectKind::Dynamic:
            if (!desc.useGravity)
            {
                // Bullet reads this flag when a body joins a world and would otherwise give it the
                // gravity of the world, so it has to be set before the scene receives the body.
                body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            }
            break;
        case PhysicsObjectKind::Kinematic:
            // Mass 0 has marked the body as static; that flag is swapped for the kinematic one, so
            // that Bullet treats it as a body moved from outside.
            body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            // A sleeping kinematic body could miss being moved by its owner, so it is kept awake.
            body->setActivationState(DISABLE_DEACTIVATION);
            break;
        case PhysicsObjectKind::Trigger:
            // Overlaps are still detected, but nothing is pushed apart.
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            break;
        default:
            break;
    }
    PhysicsScene& scene = *impl->activeScene;
    // The Bullet body points at the shape without owning it, so the actor has to take both
    // together.
    return scene.AddRigidActor(std::make_unique<RigidActor>(scene, kind, desc.owner, scene.NextObjectId(),
                                                            desc.name, std::move(shape), std::move(body),
                                                            std::move(convex), std::move(triangles)));
}

CapsuleController* PhysicsInterface::CreateController(const ControllerDesc& desc)
{
    if (impl == nullptr || impl->activeScene == nullptr)
    {
        return nullptr;
    }
    // The descriptor is copied just to fill in a missing material; the caller's own stays
    // unchanged.
    ControllerDesc copy = desc;
    if (copy.material == nullptr)
    {
        copy.material = impl->defaultMaterial;
    }
    return impl->activeScene->GetControllerManager().CreateController(copy);
}

// Checks the points, welds close ones, computes the hull and keeps the hull's corner points, so
// points inside it are dropped. Each failed check gives null.
std::shared_ptr<const ConvexMesh> PhysicsInterface::CookConvexMesh(
    std::span<const CommonUtilities::Vector3<float>> positions)
{
    if (impl == nullptr || positions.size() < 4 || positions.size() > kMaxConvexPoints)
    {
        return nullptr;
    }
    // This has to come before the size test below: a NaN extent compares false with 1e-5 and would
    // slip through.
    if (!AllFinite(positions))
    {
        return nullptr;
    }
    CommonUtilities::Vector3<float> lo = positions[0];
    CommonUtilities::Vector3<float> hi = positions[0];
    for (const auto& p : positions)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // A set that is flat along one axis has no volume. Points that all have y = 3, for example,
    // give an extent of 0 and are refused.
    if (hi.x - lo.x < 1e-5f || hi.y - lo.y < 1e-5f || hi.z - lo.z < 1e-5f)
    {
        return nullptr;
    }
    const WeldedPositions welded = WeldPositions(positions, kWeldTolerance);
    // Welding can merge a small or dense set down to fewer than the four points a solid needs, so
    // the count is checked again.
    if (welded.positions.size() < 4)
    {
        return nullptr;
    }
    btConvexHullComputer computer;
    // Bullet reads the points as raw floats, starting at the first x and stepping by the size of a
    // vector, so x, y and z have to be consecutive floats. The two zeros mean that the hull is not
    // shrunk.
    computer.compute(&welded.positions[0].x, sizeof(CommonUtilities::Vector3<float>),
                     static_cast<int>(welded.positions.size()), 0.0f, 0.0f);
    if (computer.vertices.size() < 4)
    {
        return nullptr;
    }
    std::vector<CommonUtilities::Vector3<float>> hull;
    hull.reserve(static_cast<std::size_t>(computer.vertices.size()));
    for (int i = 0; i < computer.vertices.size(); ++i)
    {
        hull.push_back(Bullet::FromBullet(computer.vertices[i]));
    }
    return std::make_shared<const ConvexMesh>(std::move(hull));
}

// Checks the input, welds the vertices and rewrites the triangles to the welded numbering. Each
// failed check gives null.
std::shared_ptr<const TriangleMesh> PhysicsInterface::CookTriangleMesh(
    std::span<const CommonUtilities::Vector3<float>> positions, std::span<const std::uint32_t> indices)
{
    if (impl == nullptr || positions.empty() || positions.size() > kMaxTriangleMeshVertices ||
        indices.empty() || indices.size() % 3 != 0)
    {
        return nullptr;
    }
    for (const std::uint32_t index : indices)
    {
        // Checked before welding, because WeldTriangles uses the remap table, which belongs to the
        // original vertices.
        if (index >= positions.size())
        {
            return nullptr;
        }
    }
    if (!AllFinite(positions))
    {
        return nullptr;
    }
    WeldedPositions welded = WeldPositions(positions, kWeldTolerance);
    std::vector<std::uint32_t> triangles = WeldTriangles(indices, welded.remap);
    // Triangles can collapse when their corners are merged, so a mesh of tiny triangles may have
    // nothing left.
    if (triangles.empty())
    {
        return nullptr;
    }
    return std::make_shared<const TriangleMesh>(std::move(welded.positions), std::move(triangles));
}

// Returns true once the list has been walked, even if it is empty or some entries were left out.
// False means that nothing was added to the library.
bool PhysicsInterface::LoadMaterials(const std::filesystem::path& path)
{
    PhysXMaterialLibrary* library = ServiceRegistry::Get<PhysXMaterialLibrary>();
    if (library == nullptr)
    {
        return false;
    }
    // A file that is not read (missing, or refused and named by the content reader) is one that cannot be
    // opened, with what it is.
    std::string text;
    if (std::string why;
        ContentFile::Read(path, ContentBounds::Description, text, &why) != ContentFile::Outcome::Read)
    {
        std::cerr << "Error opening file: " << why << '\n';
        return false;
    }
    rapidjson::Document document;
    const rapidjson::ParseResult result =
        ParseJsonBounded<rapidjson::kParseDefaultFlags>(document, std::string_view(text));
    constexpr const char* Consequence = "every body takes the default material";
    if (result.IsError() || !document.IsObject())
    {
        RefusedFiles::Report(
            "Physics materials", path,
            result.IsError() ? RefusedFiles::JsonParseError(result) : "its top level is not an object",
            Consequence);
        return false;
    }
    const auto list = document.FindMember("Materials");
    if (list == document.MemberEnd() || !list->value.IsArray())
    {
        RefusedFiles::Report("Physics materials", path, "it has no \"Materials\" list", Consequence);
        return false;
    }
    // A missing member or one that is not a number takes the fallback, so an entry needs no more
    // than a name.
    auto number = [](const rapidjson::Value& element, const char* key, float fallback)
    {
        const auto it = element.FindMember(key);
        return it != element.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : fallback;
    };
    std::size_t unnamed = 0;
    for (const rapidjson::Value& element : list->value.GetArray())
    {
        if (!element.IsObject())
        {
            // Counts entries that are not objects as well as objects without a string name; both
            // are reported together after the loop.
            ++unnamed;
            continue;
        }
        const auto name = element.FindMember("Name");
        if (name == element.MemberEnd() || !name->value.IsString())
        {
            ++unnamed;
            continue;
        }
        if (impl == nullptr)
        {
            continue;
        }
        const PhysicsMaterial* material =
            CreateMaterial(number(element, "StaticFriction", 0.5f), number(element, "DynamicFriction", 0.5f),
                           number(element, "Restitution", 0.6f));
        // A named entry with refused values, such as a restitution of 1.5, is stored with the
        // default material, so its name is still taken. The first entry of a name wins, since
        // AddMaterial does not replace. The length is passed along so that a name containing a
        // zero character is not cut short.
        library->AddMaterial(std::string(name->value.GetString(), name->value.GetStringLength()),
                             material != nullptr ? material : impl->defaultMaterial);
    }
    if (unnamed > 0)
    {
        RefusedFiles::ReportPartial("Physics materials", path,
                                    std::to_string(unnamed) + " of its " +
                                        std::to_string(list->value.Size()) +
                                        " entries have no string \"Name\"",
                                    "those entries are left out");
    }
    return true;
}
}  // namespace Kiv
