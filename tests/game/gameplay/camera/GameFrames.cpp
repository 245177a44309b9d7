/*
 * Runs the real game inside a test: starts the engine services and the game, loads a level, feeds
 * input in as events, updates, draws, and copies the object-id target back to the CPU. Step
 * updates without drawing and Draw refreshes the ids, so ShareOf, SilhouetteOf and PixelsOutside
 * describe the last drawn picture. BoundOf instead works from the current transforms and bone
 * palette, so after a Step it describes the frame about to be drawn. The picture's size comes from
 * the readback too, which means a draw has to come before a useful bound. Enter must have
 * succeeded before the player or the level's records are used.
 */
#include "tests/game/gameplay/camera/GameFrames.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <tuple>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/RHIDevice.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Views.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/game/environment/GameTestSupport.h"

namespace GameTest
{
namespace
{
constexpr std::size_t ObjectIdTarget = 6;
// Radians in one degree: 90 * Degree is about 1.5708.
constexpr float Degree = 0.017453292f;
}  // namespace

// The order matters: staged assets are chosen first, then the services start, then the game is
// created and initialised on top of them. The events at the end need the initialised game to act
// on them.
GameFrames::GameFrames()
{
    EXPECT_TRUE(RenderTest::UseStagedAssets());
    services = std::make_unique<EngineServices>(StagedAssets(), EngineServices::Renderer::Started, Width,
                                                Height, Kiv::Gpu::BackendKind::Gl);
    game = std::make_unique<Game>();
    EXPECT_TRUE(game->Init());
    // The splash dismissed and play unpaused, as the interface does once a game starts.
    Kiv::InputValue released;
    released.state = 2;
    Kiv::Event::Dispatch(GameInputEvent::ActionDismiss{released});
    Kiv::Event::Dispatch(RiveEvent::RSetPause{false});
}

GameFrames::~GameFrames()
{
    // The game goes while the services it runs on still exist, the reverse of the constructor's
    // order.
    game.reset();
    services.reset();
}

::testing::AssertionResult GameFrames::Enter(const std::string& level)
{
    const int index = Kiv::LevelManager::FindLevelIndex(level);
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{index, GameEvent::NoLevel, false});
    // The load runs on its own thread; the main loop keeps running meanwhile.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // Frame 0 never counts as loaded. Entering the level that is already current would otherwise
    // pass the test below at once, on the state from before the request.
    for (int frame = 0;; ++frame)
    {
        const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
        if (frame > 0 && game->IsRunning() && !game->IsLoadInFlight() &&
            levels->GetCurrentLevelName() == level && game->playerActor != nullptr)
        {
            break;
        }
        // The limit is checked between frames and turns a load that never finishes into a failed
        // assertion instead of an endless loop.
        if (std::chrono::steady_clock::now() > giveUp)
        {
            return ::testing::AssertionFailure() << level << " did not load";
        }
        services->RunFrame(*game);
        if (game->IsLoadInFlight())
        {
            // Gives the loading thread time to work; without the pause this loop would spin
            // through frames while it waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return ::testing::AssertionSuccess();
}

// Enter waits until this pointer is set, so call it after a successful Enter; there is no null
// check here.
Actor& GameFrames::Player() const
{
    return *game->playerActor;
}

Actor& GameFrames::Camera() const
{
    return *game->cameraActor;
}

namespace
{
// The current level's records, read once per level file: the staged files do not change while the tests run,
// and the picture tests ask for a record or two in each of their many cases.
const std::vector<ActorRecord>& CurrentLevelRecords()
{
    // The cache is shared by all GameFrames objects in the process and holds one level. Asking
    // again after a level change overwrites the vector, so references and iterators into it must
    // not be kept across an Enter.
    static std::string readPath;
    static std::vector<ActorRecord> records;
    const std::string level = Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelName();
    const std::string path = ResolveAssetPath("Levels/" + level + "/" + level + "_Level.json").string();
    if (path != readPath)
    {
        records = LevelLoader::Get().LoadLevelFile(path, nullptr, false);
        readPath = path;
    }
    return records;
}

// The first record of the name, or the records' end.
std::vector<ActorRecord>::const_iterator FindNamed(const std::vector<ActorRecord>& records,
                                                   const std::string& name)
{
    return std::find_if(records.begin(), records.end(),
                        [&name](const ActorRecord& record) { return record.name == name; });
}
}  // namespace

// Gives null when the file has no such record, or when too few actors stand at its place. Actors
// are matched by where they are now, so one that has moved away from its recorded place is not
// found; look actors up before they move.
Actor* GameFrames::Named(const std::string& levelName) const
{
    // Actors carry no names: the record of that name in the level's file gives where its actor stands, and
    // among the records at that place (a ship's pieces share one), which one it is; the level spawns its
    // actors in the order of their records.
    const std::vector<ActorRecord>& records = CurrentLevelRecords();
    const auto named = FindNamed(records, levelName);
    if (named == records.end())
    {
        return nullptr;
    }
    const Vec3 at = named->transform.GetPosition();
    const auto there = [&at](const Vec3& position) { return (position - at).Length() < 0.01f; };
    // How many records at the same place come before the named one. If three pieces share a place
    // and the named one is the third, this is 2, and the loop below passes over two actors there
    // and returns the next.
    const auto before =
        std::count_if(records.begin(), named,
                      [&there](const ActorRecord& record) { return there(record.transform.GetPosition()); });
    auto left = before;
    for (Actor* actor : game->GetScene()->GetActors())
    {
        // The && keeps the countdown to actors at the place; those elsewhere leave it unchanged.
        if (there(actor->transform.GetPosition()) && left-- == 0)
        {
            return actor;
        }
    }
    return nullptr;
}

// Unlike Named, this reads the file's place and needs no live actor. When it returns false, `at`
// keeps the value the caller gave it.
bool GameFrames::PlaceOf(const std::string& levelName, Vec3& at) const
{
    const std::vector<ActorRecord>& records = CurrentLevelRecords();
    const auto named = FindNamed(records, levelName);
    if (named == records.end())
    {
        return false;
    }
    at = named->transform.GetPosition();
    return true;
}

void GameFrames::Stand(const Vec3& foot, float headingDegrees)
{
    Actor& player = Player();
    // Heading 0 gives (0, 0, 1) and heading 90 gives (1, 0, 0).
    const Vec3 forward{std::sin(headingDegrees * Degree), 0.0f, std::cos(headingDegrees * Degree)};
    // The rows are right, up and forward, kept at unit length and at right angles. Right is
    // forward turned a quarter about the vertical: for heading 90 it is (0, 0, -1).
    player.transform.SetRow(0, {forward.z, 0.0f, -forward.x, 0.0f});
    player.transform.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    player.transform.SetRow(2, {forward.x, 0.0f, forward.z, 0.0f});
    player.transform.SetPosition(foot);
    // The foot goes to the controller as well as to the transform, so that the two agree when the
    // next frame runs. Clearing the velocity keeps a fall or run from before the move from
    // carrying on at the new place.
    auto* controller = player.GetComponent<PhysXPlayerControllerComponent>();
    controller->SetFootPosition(foot);
    controller->SetVelocity({});
}

void GameFrames::Move(float x, float y)
{
    GameInputEvent::ActionMove move;
    move.value.x = x;
    move.value.y = y;
    Kiv::Event::Dispatch(move);
}

void GameFrames::Frame(float seconds, float lookX, float lookY)
{
    Step(seconds, lookX, lookY);
    Draw();
}

// The look event goes out before the update so that this frame uses it, and it is sent even when
// both counts are zero. After a Step the ids still belong to the previous draw.
void GameFrames::Step(float seconds, float lookX, float lookY)
{
    EngineInputEvent::OrbitCamera look;
    look.value.x = lookX;
    look.value.y = lookY;
    Kiv::Event::Dispatch(look);
    services->RunFrame(*game, seconds, false);
}

void GameFrames::Draw()
{
    services->DrawFrame(*game);
    ReadIds();
}

// Fills `ids` and the picture's size together, so that row * pictureWidth + column finds a pixel.
// This relies on four bytes a pixel and rows without padding.
void GameFrames::ReadIds()
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    const GBuffer& gbuffer = *graphics.GetGBuffer();
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                  *gbuffer.targets[ObjectIdTarget].shaderResourceView->GetTexture(), 0, &bytes),
              Kiv::Gpu::Result::Ok);
    pictureWidth = gbuffer.width;
    pictureHeight = gbuffer.height;
    ids.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // The id sits in the first three bytes, lowest first, and the fourth is ignored: bytes 5,
        // 1, 0 give 5 + 256 = 261. Ids from 2^24 up would not compare equal to an actor's id.
        ids[i] = bytes[i * 4] | (bytes[i * 4 + 1] << 8) | (bytes[i * 4 + 2] << 16);
    }
}

float GameFrames::ShareOf(const Actor& actor, float top, float bottom) const
{
    // Before the first draw there are no pixels, and the division at the end would be 0 / 0.
    if (ids.empty())
    {
        return 0.0f;
    }
    // Both ends round the same way, so bands that share a limit neither overlap nor leave a gap:
    // at height 90 a limit of 0.25 is 22.5, which rounds to row 23. The shares must stay within 0
    // to 1, or the rows run past the ids.
    const auto first = static_cast<std::size_t>(std::lround(top * static_cast<float>(pictureHeight)));
    const auto last = static_cast<std::size_t>(std::lround(bottom * static_cast<float>(pictureHeight)));
    std::size_t count = 0;
    for (std::size_t row = first; row < last; ++row)
    {
        for (std::size_t column = 0; column < pictureWidth; ++column)
        {
            count += ids[row * pictureWidth + column] == actor.id ? 1 : 0;
        }
    }
    // Divided by the whole picture, not the band: an actor filling the lower half gives 0.5 when
    // asked for rows 0.5 to 1.
    return static_cast<float>(count) / static_cast<float>(pictureWidth * pictureHeight);
}

float GameFrames::SilhouetteOf(const Actor& actor) const
{
    std::size_t covered = 0;
    for (std::uint32_t top = 0; top < pictureHeight; top += Cell)
    {
        for (std::uint32_t left = 0; left < pictureWidth; left += Cell)
        {
            // Cells at the right and bottom edges are cut to the picture. At height 90 the last
            // row of cells is 2 pixels high, so a cell there adds 8 pixels instead of 16 and the
            // total cannot pass 1.
            const std::uint32_t bottom = std::min(top + Cell, pictureHeight);
            const std::uint32_t right = std::min(left + Cell, pictureWidth);
            bool shows = false;
            for (std::uint32_t row = top; row < bottom && !shows; ++row)
            {
                for (std::uint32_t column = left; column < right && !shows; ++column)
                {
                    shows = ids[row * pictureWidth + column] == actor.id;
                }
            }
            covered += shows ? (bottom - top) * (right - left) : 0;
        }
    }
    return pictureWidth == 0 ? 0.0f
                             : static_cast<float>(covered) / static_cast<float>(pictureWidth * pictureHeight);
}

// Projects the mesh's vertices on the CPU and takes their extremes. Without a mesh, an active
// camera or an earlier draw it returns the default Bound: not whole, with both shares at 1, the
// cautious answer. The pose is read at the time of the call, so compare the result with a picture
// drawn from that same pose.
GameFrames::Bound GameFrames::BoundOf(const Actor& actor) const
{
    Bound bound;
    auto* mesh = const_cast<Actor&>(actor).GetComponent<MeshComponent>();
    Actor* camera = game->activeCamera;
    if (mesh == nullptr || mesh->GetMesh() == nullptr || camera == nullptr || pictureWidth == 0)
    {
        return bound;
    }
    // As the renderer draws it: every vertex by its bones' weighted palette entries, then the actor's
    // transform; the view is the active camera's, the projection the level camera's.
    const auto* animator = const_cast<Actor&>(actor).GetComponent<Kiv::AnimatorComponent>();
    const auto* view = game->cameraActor->GetComponent<CameraComponent>();
    // Vectors are rows here, so products read left to right: world to view, then view to clip.
    const CommonUtilities::Matrix4x4<float> toClip =
        camera->transform.GetFastInverse() * view->GetProjection().GetProjection();
    const float nearPlane = view->GetProjection().GetNear();
    const auto& palette =
        animator != nullptr ? animator->GetBoneTransforms() : Kiv::AnimatorComponent::Palette{};
    float left = std::numeric_limits<float>::max();
    float top = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float bottom = std::numeric_limits<float>::lowest();
    // Each joint's palette entry, the placement and the view in one matrix, made when a vertex first needs it
    // and kept as plain numbers: a vertex is then as many products as joints weigh on it (the sanitizer build
    // leaves the maths types' calls in).
    using Matrix = CommonUtilities::Matrix4x4<float>;
    using Numbers = std::array<float, 16>;
    const auto numbers = [](const Matrix& m)
    {
        Numbers n{};
        for (int i = 0; i < 16; ++i)
        {
            n[static_cast<std::size_t>(i)] = m(i / 4, i % 4);
        }
        return n;
    };
    const Matrix placedToClip = actor.transform * toClip;
    const Numbers placed = numbers(placedToClip);
    // Left unfilled on purpose; `made` tells which entries hold a matrix and must be checked
    // before one is read.
    std::array<Numbers, std::tuple_size_v<Kiv::AnimatorComponent::Palette>> jointToClip;
    std::array<bool, jointToClip.size()> made{};
    for (const MeshVertex& vertex : mesh->GetMesh()->vertices)
    {
        const float* p = vertex.position;
        // The row vector (p, 1) times the matrix, weighted, added to the clip position.
        const auto add = [p](const Numbers& m, float weight, std::array<float, 4>& to)
        {
            for (std::size_t c = 0; c < 4; ++c)
            {
                to[c] += weight * (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c]);
            }
        };
        std::array<float, 4> sum{};
        if (animator == nullptr)
        {
            add(placed, 1.0f, sum);
        }
        else
        {
            for (int i = 0; i < 4; ++i)
            {
                if (vertex.skinWeights[i] == 0.0f)
                {
                    continue;
                }
                // A bone number past the palette uses its last entry, which keeps the index in
                // range.
                const std::size_t bone = std::min<std::size_t>(vertex.boneIds[i], palette.size() - 1);
                if (!made[bone])
                {
                    // Skin first, then placement and view. The product is linear, so summing
                    // weighted clip positions below equals blending the skinned positions and
                    // projecting the result.
                    jointToClip[bone] = numbers(palette[bone] * placedToClip);
                    made[bone] = true;
                }
                add(jointToClip[bone], vertex.skinWeights[i], sum);
            }
        }
        const CommonUtilities::Vector4<float> clip{sum[0], sum[1], sum[2], sum[3]};
        // Dividing by a w near or below zero would throw the point to a meaningless place. One
        // such vertex ends the work, and `bound` still has its defaults because the extremes are
        // stored after the loop.
        if (clip.w <= nearPlane)
        {
            return bound;
        }
        // Maps -1 to 1 onto the picture, with y turned over because rows count downwards. At 160 x
        // 90, a point at (0.5, 0.5) after the division lands at x = 120, y = 22.5.
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(pictureWidth);
        const float y = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(pictureHeight);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bound.whole = true;
    bound.left = left;
    bound.top = top;
    bound.right = right;
    bound.bottom = bottom;
    // Widened by a pixel each side, then cut to the picture: left -20 and right 30 give 31 - 0 =
    // 31 pixels. A rectangle wholly off one side gives 0. The stored edges stay uncut.
    const float width = std::clamp(right + 1.0f, 0.0f, static_cast<float>(pictureWidth)) -
                        std::clamp(left - 1.0f, 0.0f, static_cast<float>(pictureWidth));
    const float height = std::clamp(bottom + 1.0f, 0.0f, static_cast<float>(pictureHeight)) -
                         std::clamp(top - 1.0f, 0.0f, static_cast<float>(pictureHeight));
    const float area = static_cast<float>(pictureWidth * pictureHeight);
    bound.share = std::max(width, 0.0f) * std::max(height, 0.0f) / area;
    // The cells of the pattern that the rectangle (with its rim) touches, cut by the picture's edges.
    const auto cells = [](float low, float high, std::uint32_t size)
    {
        const float cell = static_cast<float>(Cell);
        // Rounds outwards to the grid SilhouetteOf uses: 5 to 9 becomes 4 to 12, two cells. At
        // size 90 an end of 89 rounds to 92 and is cut to 90.
        const float from = std::clamp(std::floor(low / cell) * cell, 0.0f, static_cast<float>(size));
        const float to = std::clamp(std::ceil(high / cell) * cell, 0.0f, static_cast<float>(size));
        return std::max(to - from, 0.0f);
    };
    bound.cellShare = cells(left - 1.0f, right + 1.0f, pictureWidth) *
                      cells(top - 1.0f, bottom + 1.0f, pictureHeight) / area;
    return bound;
}

// Pass a bound that is whole; otherwise its rectangle is all zeros and the actor's pixels beyond
// the first row or column count as outside.
int GameFrames::PixelsOutside(const Actor& actor, const Bound& bound) const
{
    int outside = 0;
    for (std::uint32_t row = 0; row < pictureHeight; ++row)
    {
        for (std::uint32_t column = 0; column < pictureWidth; ++column)
        {
            // Pixels are tested at their centres: column 10 is at 10.5, so a left edge of 11.4
            // still takes it in through the one-pixel rim.
            const float x = static_cast<float>(column) + 0.5f;
            const float y = static_cast<float>(row) + 0.5f;
            const bool inside = x >= bound.left - 1.0f && x <= bound.right + 1.0f && y >= bound.top - 1.0f &&
                                y <= bound.bottom + 1.0f;
            outside += ids[row * pictureWidth + column] == actor.id && !inside ? 1 : 0;
        }
    }
    return outside;
}
}  // namespace GameTest
