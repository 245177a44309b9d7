/*
 * Fires the player's flame in a physics world and checks which targets its cone reaches, how long
 * it burns and what keeps it from starting. The fixture adds the staged assets and the mesh and
 * geometry services to the ability world, since the cone comes from a mesh file. An attack takes
 * one update with the press set, which starts it, and further updates in which it hits and its
 * time runs down. The tests with a case table rebuild the world for each row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "AbilityWorld.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/player/FlameAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputState.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using namespace AbilityTest;

// The ability world with the game's staged assets, where the flame finds its cone.
class FlameWorld : public AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        EngineAssetRoot = KIV_ASSET_DIR;
        // The asset root must be set before the path is resolved. If the mesh is missing, the
        // assertion leaves SetUp here, before the importer and the libraries exist.
        ASSERT_TRUE(std::filesystem::exists(ResolveAssetPath(FlameAbility::ConeMesh)));
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::GeometryLibrary>());
    }

    void TearDown() override
    {
        AbilityWorld::TearDown();
        ModelImporter::Shutdown();
    }

    // The press frame, which starts the attack, then one frame of it.
    void Flame()
    {
        // The press is held for one update only, so the second update runs the attack without
        // seeing a new press.
        input->flamePressed = true;
        abilities->Update(Frame);
        input->flamePressed = false;
        abilities->Update(Frame);
    }
};

TEST_F(FlameWorld, TheConeDefeatsTheEnemyInFrontOfThePlayerWhicheverWayItFaces)
{
    struct Case
    {
        const char* what;
        float yaw;       // the player's heading, degrees from +z toward +x
        float off;       // the enemy's bearing from that heading, degrees toward the player's right
        float distance;  // the enemy's distance along its bearing (negative: behind)
        bool defeated;
    } cases[] = {
        {"facing +z, enemy in the cone", 0.0f, 0.0f, 100.0f, true},
        {"facing +x, enemy in the cone", 90.0f, 0.0f, 100.0f, true},
        {"facing -x, enemy in the cone", -90.0f, 0.0f, 100.0f, true},
        {"turned 30 degrees, enemy in the cone", 30.0f, 0.0f, 100.0f, true},
        {"facing +x, enemy at the cone's far end", 90.0f, 0.0f, 260.0f, true},
        {"facing +x, enemy beyond the cone", 90.0f, 0.0f, 360.0f, false},
        {"facing +z, enemy up close halfway to the right", 0.0f, 45.0f, 130.0f, true},
        {"facing +x, enemy up close halfway to the left", 90.0f, -45.0f, 130.0f, true},
        {"facing +z, enemy beside the player", 0.0f, 90.0f, 150.0f, false},
        {"facing +x, enemy behind", 90.0f, 0.0f, -100.0f, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        player->transform = Yawed(c.yaw, {0, 0, 0});
        const float a = (c.yaw + c.off) * 0.017453292f;
        // The player stands at the origin, so bearing and distance give the position directly.
        // Heading 0 with offset 45 and heading 90 with offset -45 both put the enemy at about
        // (91.9, 91.9): to the right in one case, to the left in the other.
        AIBehaviourCore* enemy = Enemy(std::sin(a) * c.distance, std::cos(a) * c.distance);
        Flame();
        // Shows that an enemy left alive was missed by the cone, not spared because no flame
        // started.
        EXPECT_TRUE(state->HasActiveAbility(AbilityKind::Flame)) << c.what;
        EXPECT_EQ(enemy->IsDead(), c.defeated) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(FlameWorld, TheFlameBreaksAChestAndBurnsForOneSecond)
{
    ChestComponent* chest = Chest(0, 110);
    Flame();
    EXPECT_TRUE(chest->broken);
    // The press frame started it; it ends in its update once a second of frames has run.
    for (int frame = 2; frame < 58; ++frame)
    {
        abilities->Update(Frame);
    }
    // Flame() ran one burning update and the loop 56 more: 57/60 = 0.95 seconds, so the flame must
    // still burn.
    EXPECT_TRUE(state->HasActiveAbility(AbilityKind::Flame));
    // Five more make 62 updates, about 1.03 seconds. Stopping a few frames to either side of the
    // full second keeps rounding in the summed frame times from deciding the result.
    for (int frame = 58; frame < 63; ++frame)
    {
        abilities->Update(Frame);
    }
    EXPECT_FALSE(state->HasActiveAbility(AbilityKind::Flame));
    // The next press starts a full second again.
    Flame();
    // The flame is found by its place in the ability list, and the cast is unchecked, so this
    // index must follow any change of that order.
    const auto* flame = static_cast<const FlameAbility*>(abilities->GetAbilities()[2]);
    // The press frame uses up no burning time and the update after it takes one frame: 1 - 1/60,
    // about 0.983.
    EXPECT_NEAR(flame->GetRemaining(), 1.0f - Frame, 1e-5f);
}

TEST_F(FlameWorld, NoFlameBesideAChargeOrAGlideOrUnderAStatus)
{
    struct Case
    {
        const char* what;
        AbilityKind published;
        PlayerStatus status;
    } cases[] = {
        {"charge running", AbilityKind::Charge, PlayerStatus::None},
        {"glide running", AbilityKind::Glide, PlayerStatus::None},
        {"stunned", AbilityKind::Flame, PlayerStatus::Stunned},
    };
    for (const Case& c : cases)
    {
        SetUp();
        AIBehaviourCore* enemy = Enemy(0, 100);
        // Only the published state names a running ability; the component's own active list stays
        // empty, so a refusal has to come from the state.
        state->current.activeKinds = {c.published};
        state->SetStatus(c.status, 1.0f);
        input->flamePressed = true;
        // The question is put to the ability directly, then the component gets the same press, so
        // both ways of refusing are covered.
        EXPECT_FALSE(abilities->GetAbilities()[2]->CanActivate({state, nullptr, input})) << c.what;
        abilities->Update(Frame);
        EXPECT_TRUE(abilities->GetActive().empty()) << c.what;
        input->flamePressed = false;
        // The same two updates as a real attack, with the enemy at a distance where the cone would
        // defeat it.
        abilities->Update(Frame);
        EXPECT_FALSE(enemy->IsDead()) << c.what;
        TearDown();
    }
    SetUp();
}
}  // namespace
