// The player's input record: what each game input event does to it, when its listeners run, and the
// one-frame flags that the player's own update clears after the other player components have seen them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/event/EventListener.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/world/Actor.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/game/gameplay/GameplayFixture.h"

// Named, so that its helpers stay apart from other files' when test sources share a unity batch.
namespace PlayerInputTest
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;
constexpr std::uint8_t Other = 0;

bool operator==(const PlayerInputState& a, const PlayerInputState& b)
{
    return a.moveX == b.moveX && a.moveY == b.moveY && a.mouseX == b.mouseX &&
           a.jumpPressed == b.jumpPressed && a.jumpHeld == b.jumpHeld && a.jumpReleased == b.jumpReleased &&
           a.chargeHeld == b.chargeHeld && a.flamePressed == b.flamePressed &&
           a.cancelGlideHeld == b.cancelGlideHeld && a.noClip == b.noClip &&
           a.noClipDescendHeld == b.noClipDescendHeld && a.unlockGlide == b.unlockGlide;
}

std::string Describe(const PlayerInputState& s)
{
    return "move (" + std::to_string(s.moveX) + ", " + std::to_string(s.moveY) + ") mouse x " +
           std::to_string(s.mouseX) + " jump pressed/held/released " + std::to_string(s.jumpPressed) +
           std::to_string(s.jumpHeld) + std::to_string(s.jumpReleased) + " charge " +
           std::to_string(s.chargeHeld) + " flame " + std::to_string(s.flamePressed) + " cancel glide " +
           std::to_string(s.cancelGlideHeld) + " no-clip " + std::to_string(s.noClip) + " descend " +
           std::to_string(s.noClipDescendHeld) + " unlock glide " + std::to_string(s.unlockGlide);
}

// One event raised with a state and axis values, and what the record must hold afterwards.
struct Row
{
    const char* what;
    void (*raise)(std::uint8_t state, float x, float y);
    std::uint8_t state;
    float x;
    float y;
    void (*expect)(PlayerInputState& state);  // applied to the record expected before the row
};

class PlayerInput : public GameplayFixture
{
protected:
    void SetUp() override
    {
        AddFloor();
        SpawnPlayer({0.0f, 0.0f, 0.0f});
        Frames(3);
    }
};

// Each event sets the flags of its table row: buttons by press (1) and release (2), other states leave
// them; axes whatever the state; the no-clip toggle and the glide unlock on presses only.
TEST_F(PlayerInput, EveryEventSetsItsOwnFlagsByItsState)
{
    using namespace GameInputEvent;
    const std::vector<Row> rows = {
        {"jump press", &Raise<ActionJump>, Pressed, 0, 0,
         [](PlayerInputState& s)
         {
             s.jumpPressed = true;
             s.jumpHeld = true;
             s.jumpReleased = false;
         }},
        {"jump, other state", &Raise<ActionJump>, Other, 0, 0, [](PlayerInputState&) {}},
        {"jump release", &Raise<ActionJump>, Released, 0, 0,
         [](PlayerInputState& s)
         {
             s.jumpPressed = false;
             s.jumpHeld = false;
             s.jumpReleased = true;
         }},
        {"charge press", &Raise<ActionCharge>, Pressed, 0, 0,
         [](PlayerInputState& s) { s.chargeHeld = true; }},
        {"charge, other state", &Raise<ActionCharge>, Other, 0, 0, [](PlayerInputState&) {}},
        {"charge release", &Raise<ActionCharge>, Released, 0, 0,
         [](PlayerInputState& s) { s.chargeHeld = false; }},
        {"move, any state", &Raise<ActionMove>, Other, 0.5f, -1.0f,
         [](PlayerInputState& s)
         {
             s.moveX = 0.5f;
             s.moveY = -1.0f;
         }},
        {"mouse x, any state", &Raise<MouseX>, Released, 0.75f, 3.0f,
         [](PlayerInputState& s) { s.mouseX = 0.75f; }},
        {"cancel glide press", &Raise<ActionCancelGlide>, Pressed, 0, 0,
         [](PlayerInputState& s) { s.cancelGlideHeld = true; }},
        {"cancel glide release", &Raise<ActionCancelGlide>, Released, 0, 0,
         [](PlayerInputState& s) { s.cancelGlideHeld = false; }},
        {"unlock glide release", &Raise<UnlockGlide>, Released, 0, 0, [](PlayerInputState&) {}},
        {"unlock glide press", &Raise<UnlockGlide>, Pressed, 0, 0,
         [](PlayerInputState& s) { s.unlockGlide = true; }},
        {"unlock glide release after", &Raise<UnlockGlide>, Released, 0, 0, [](PlayerInputState&) {}},
        {"flame release first", &Raise<ActionFlame>, Released, 0, 0, [](PlayerInputState&) {}},
        {"flame press", &Raise<ActionFlame>, Pressed, 0, 0,
         [](PlayerInputState& s) { s.flamePressed = true; }},
        {"flame release keeps the press", &Raise<ActionFlame>, Released, 0, 0, [](PlayerInputState&) {}},
        {"descend press", &Raise<NoClipDescend>, Pressed, 0, 0,
         [](PlayerInputState& s) { s.noClipDescendHeld = true; }},
        {"descend release", &Raise<NoClipDescend>, Released, 0, 0,
         [](PlayerInputState& s) { s.noClipDescendHeld = false; }},
        {"no-clip release", &Raise<NoClipToggle>, Released, 0, 0, [](PlayerInputState&) {}},
        {"no-clip press", &Raise<NoClipToggle>, Pressed, 0, 0, [](PlayerInputState& s) { s.noClip = true; }},
        {"no-clip press again", &Raise<NoClipToggle>, Pressed, 0, 0,
         [](PlayerInputState& s) { s.noClip = false; }},
    };
    PlayerInputState expected = input->GetState();
    for (const Row& row : rows)
    {
        row.raise(row.state, row.x, row.y);
        row.expect(expected);
        EXPECT_TRUE(input->GetState() == expected)
            << row.what << "\n  got      " << Describe(input->GetState()) << "\n  expected "
            << Describe(expected);
        EXPECT_EQ(controller->IsNoClip(), expected.noClip)
            << row.what << ": the controller follows the toggle";
    }
}

// The listeners are subscribed by Init (not by the constructor) and end with the component: a listener
// subscribed before Init runs before them and sees the record as it was, one subscribed after sees it
// changed.
TEST_F(PlayerInput, ListenersRunFromInitInSubscriptionOrderUntilTheComponentGoes)
{
    // The test's own listeners outlive the component: they read it only while it is there.
    const auto Held = [](const PlayerInputComponent* component) -> std::string
    {
        if (component == nullptr)
        {
            return "gone";
        }
        return component->GetState().jumpHeld ? "held 1" : "held 0";
    };
    auto actor = std::make_unique<Actor>();
    auto* component = actor->AddComponent<PlayerInputComponent>();
    Raise<GameInputEvent::ActionJump>(Pressed);
    EXPECT_FALSE(component->GetState().jumpHeld) << "nothing is subscribed before Init";

    std::vector<std::string> seen;
    const auto before =
        Kiv::Event::Subscribe<GameInputEvent::ActionJump>(Kiv::EventListener<GameInputEvent::ActionJump>(
            [&](const GameInputEvent::ActionJump&) { seen.push_back("before: " + Held(component)); }));
    component->Init();
    EXPECT_TRUE(component->IsInitialised());
    const auto after =
        Kiv::Event::Subscribe<GameInputEvent::ActionJump>(Kiv::EventListener<GameInputEvent::ActionJump>(
            [&](const GameInputEvent::ActionJump&) { seen.push_back("after: " + Held(component)); }));
    Raise<GameInputEvent::ActionJump>(Pressed);
    EXPECT_EQ(seen, (std::vector<std::string>{"before: held 0", "after: held 1"}));

    actor.reset();
    component = nullptr;
    seen.clear();
    Raise<GameInputEvent::ActionJump>(Released);
    EXPECT_EQ(seen, (std::vector<std::string>{"before: gone", "after: gone"}))
        << "the other listeners still run; the component's is gone";
    Kiv::Event::Unsubscribe<GameInputEvent::ActionJump>(before.get());
    Kiv::Event::Unsubscribe<GameInputEvent::ActionJump>(after.get());
}

// The pressed flags last exactly one player update: the movement and the abilities, which update before the
// input component, act on a press in its frame, and the input component's update then clears it. Held flags
// stay until the release.
TEST_F(PlayerInput, PressedFlagsLastOneFrameAndTheOtherComponentsSeeThem)
{
    const float groundY = player->transform.GetPosition().y;
    Press(SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_GT(controller->GetVelocity().y, 0.0f) << "the movement saw the press and jumped";
    EXPECT_FALSE(input->GetState().jumpPressed) << "cleared by the end of the frame";
    EXPECT_TRUE(input->GetState().jumpHeld);
    EXPECT_FALSE(input->GetState().jumpReleased);
    Frame();
    EXPECT_FALSE(input->GetState().jumpPressed) << "holding is not pressing again";
    EXPECT_GT(player->transform.GetPosition().y, groundY);
    Release(SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_FALSE(input->GetState().jumpHeld);
    EXPECT_TRUE(input->GetState().jumpReleased) << "stays set while the button is up";
    Frames(90);
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_TRUE(input->GetState().jumpReleased);

    // A press and a release within one frame (a quick tap on a slow frame): the movement sees the press in
    // that frame and jumps; the release reaches the record in the next frame.
    Press(SDL_SCANCODE_SPACE);
    Release(SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_GT(controller->GetVelocity().y, 0.0f) << "the tap jumped";
    EXPECT_FALSE(input->GetState().jumpPressed) << "cleared by the end of the frame";
    EXPECT_TRUE(input->GetState().jumpHeld);
    EXPECT_FALSE(input->GetState().jumpReleased);
    Frame();
    EXPECT_FALSE(input->GetState().jumpPressed);
    EXPECT_FALSE(input->GetState().jumpHeld);
    EXPECT_TRUE(input->GetState().jumpReleased);
    Frames(90);
    EXPECT_TRUE(controller->IsGrounded());

    // The flame: its press starts the attack in the same frame, and only the end of the frame clears it.
    Raise<GameInputEvent::ActionFlame>(Pressed);
    Raise<GameInputEvent::ActionFlame>(Released);
    EXPECT_TRUE(input->GetState().flamePressed) << "a release does not clear it";
    Frame();
    EXPECT_TRUE(state->HasActiveAbility(AbilityKind::Flame)) << "the abilities saw the press";
    EXPECT_FALSE(input->GetState().flamePressed);
}
}  // namespace PlayerInputTest
