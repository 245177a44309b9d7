/*
 * Checks how an animator loads its layers, keeps its parameters and composes its palette, from
 * JSON files in a scratch asset root and clips made in memory. The tests put layer texts together
 * with Layer and Animator, load them through AnimatorRig, step the animator by fixed times and
 * compare its description, log, events or palette with fixed expectations. The x values of the
 * clips tell clip and frame apart, so an expected translation is a sum that can be redone by hand.
 * Machines, clip sets, skeleton and clip markers are shared, so a change to one can shift the
 * expectations of several tests.
 */
#include "engine/assets/animation/AnimatorComponent.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/math/Quaternion.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using namespace AnimationTest;
using CommonUtilities::Matrix4x4;
using CommonUtilities::Quaternion;
using CommonUtilities::Vector3;
using Kiv::AnimatorComponent;

const float QuarterTurn = std::acos(-1.0f) / 2.0f;

// A quarter turn about y: x goes to z, z to -x.
Matrix4x4<float> TurnedTranslation(float x, float y, float z)
{
    return Matrix4x4<float>::Compose(
        {1.0f, 1.0f, 1.0f}, Quaternion<float>::FromAxisAngle({0.0f, 1.0f, 0.0f}, QuarterTurn), {x, y, z});
}

// Machines and clip sets of the tests. Base: Idle and Run on the whole body; Upper: Wave and NONE on the
// spine; Head: a layer that starts in NONE.
void WriteAnimationFiles(const ScratchAssets& assets)
{
    // The states have the names of entries in the clip sets below, except NONE, which has no clip.
    // Idle stays put at the seeded Count of 0 and leaves for Run at an int such as 5. Odd has a
    // TypeID that seeds no parameter, so no expected table lists it.
    assets.Write("SM/Base.json", R"({"Name": "Base", "TypeID": 1,
        "Parameters": [{"Name": "IsRunning", "TypeID": 1}, {"Name": "Jump", "TypeID": 0},
                       {"Name": "Count", "TypeID": 2}, {"Name": "Speed", "TypeID": 3}, {"Name": "Odd", "TypeID": 7}],
        "States": [{"Name": "Idle", "Transitions": [{"DestinationName": "Run", "BlendTime": 0.1,
                        "Conditions": [{"TypeID": 2, "Name": "Count", "Value": 2, "Operator": 4}]}]},
                   {"Name": "Run", "Transitions": [{"DestinationName": "Idle", "BlendTime": 0.1,
                        "Conditions": [{"TypeID": 1, "Name": "IsRunning", "Value": false}]}]}]})");
    // Wave is listed first and is where the layer starts, so an Upper layer shows at once. Its way
    // out waits for Stop, which Parameters does not declare: the entry exists only after a test
    // sets the trigger.
    assets.Write("SM/Upper.json",
                 R"({"Name": "Upper", "TypeID": 1, "Parameters": [{"Name": "Waving", "TypeID": 1}],
        "States": [{"Name": "Wave", "Transitions": [{"DestinationName": "NONE", "BlendTime": 0.1,
                        "Conditions": [{"TypeID": 0, "Name": "Stop", "Value": false}]}]},
                   {"Name": "NONE", "Transitions": [{"DestinationName": "Wave", "BlendTime": 0.1,
                        "Conditions": [{"TypeID": 1, "Name": "Waving", "Value": true}]}]}]})");
    assets.Write("SM/Head.json",
                 R"({"Name": "Head", "TypeID": 1, "Parameters": [{"Name": "Nod", "TypeID": 0}],
        "States": [{"Name": "NONE", "Transitions": [{"DestinationName": "Nod", "Conditions": [{"TypeID": 0, "Name": "Nod", "Value": 0}]}]},
                   {"Name": "Nod", "Transitions": [{"DestinationName": "NONE", "Conditions": [{"TypeID": 4, "Name": "x", "Value": 0}]}]}]})");
    assets.Write("SM/Broken.json", R"({"Name": "Broken", "TypeID": 1, "States": []})");
    // IdleStep sits on frame 0, so a layer playing Idle raises it in its first update of 0.1 s. No
    // .fbx file is written for these paths; the rig's shelf hands out clips by entry name.
    assets.Write("Clips/Base.json", R"({"Animations": [{"Name": "Idle", "Path": "Idle.fbx", "IsLooping": true,
        "FrameEvents": [{"Name": "IdleStep", "FrameIndex": 0}]}, {"Name": "Run", "Path": "Run.fbx", "IsLooping": true}]})");
    assets.Write("Clips/Upper.json",
                 R"({"Animations": [{"Name": "Wave", "Path": "Wave.fbx", "IsLooping": true}]})");
    assets.Write("Clips/Head.json",
                 R"({"Animations": [{"Name": "Nod", "Path": "Nod.fbx", "IsLooping": true}]})");
}

// The joint argument is a raw JSON fragment such as "JointIndex": 2, so a case can give an index,
// a name, both or a number of another kind. Machine and clips are bare file names; the doubled
// braces are fmt's escape for single ones.
std::string Layer(const std::string& name, const std::string& joint, const std::string& machine,
                  const std::string& clips)
{
    return fmt::format(
        R"({{"Name": "{}", {}, "StateMachinePath": "SM/{}.json", "AnimationsPath": "Clips/{}.json"}})", name,
        joint, machine, clips);
}

// Keeps the order of the layers, which decides which of two layers on the same joint stays.
std::string Animator(const std::vector<std::string>& layers)
{
    std::string list;
    for (const std::string& layer : layers)
    {
        list += (list.empty() ? "" : ", ") + layer;
    }
    return "{\"Layers\": [" + list + "]}";
}

// An actor with the test skeleton, its animator, the machines' library and hand-made clips.
struct AnimatorRig
{
    AnimatorRig()
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
        WriteAnimationFiles(assets);
        auto mesh = std::make_shared<Mesh>();
        *mesh->GetSkeleton() = MakeSkeleton();
        actor.EmplaceComponent<MeshComponent>(mesh);
        animator = actor.AddComponent<AnimatorComponent>();
        // Base clips: the hips turn a quarter about y in every frame.
        for (const auto& [name, marker] : std::map<std::string, float>{{"Idle", 100.0f}, {"Run", 200.0f}})
        {
            auto clip = MakeClip(marker, 20, 10.0f, true);
            for (std::size_t f = 0; f < clip->Frames.size(); ++f)
            {
                // Only the hips' own transform is turned; the joints below inherit it. That makes
                // the order of the matrix products visible: a child's x offset ends up on the
                // model's z axis, and a product taken the other way round gives other numbers.
                clip->Frames[f]["Hips"] = TurnedTranslation(marker + static_cast<float>(f), 1.0f, 0.0f);
            }
            shelf.Put(name, clip);
        }
        // Wave and Nod hold frames for every joint too, with hips that do not turn. A spine layer
        // that also touched the hips or the leg would therefore show in the palette entries of
        // joints 1 and 5.
        shelf.Put("Wave", MakeClip(500.0f, 20, 10.0f, true));
        shelf.Put("Nod", MakeClip(700.0f, 20, 10.0f, true));
    }

    // Each call writes a new file, A0.json, then A1.json, so a later load in a test has a name of
    // its own. Text that parses is passed on already read, together with the shelf's lookup; text
    // that does not is loaded by name alone, so that the animator meets the failure itself.
    void Load(const std::string& text, bool statesOnly = false)
    {
        const std::string name = fmt::format("Animators/A{}.json", loads++);
        assets.Write(name, text);
        rapidjson::Document document;
        if (!LoadJsonDocument(name, document))
        {
            animator->LoadAnimator(name, statesOnly);  // the file's own failure path
            return;
        }
        animator->LoadAnimator(ReadAnimatorFile(document), name, statesOnly, shelf.Lookup());
    }

    // "joint:name" of every layer, then the parameter table as "name=value" sorted by name.
    std::string Describe() const
    {
        std::string text = animator->IsLoaded() ? "loaded |" : "not loaded |";
        for (std::int32_t joint = 0; joint < 6; ++joint)
        {
            if (const AnimationLayer* layer = animator->GetLayer(joint))
            {
                text += fmt::format(" {}:{}", joint, layer->GetName());
            }
        }
        text += " |";
        if (const AnimatorParameters* parameters = animator->GetParameters())
        {
            // A fixed list, so a parameter missing here stays out of the text, as Stop does. Odd
            // is listed to show that it is not seeded.
            for (const char* name : {"Count", "IsRunning", "Jump", "Nod", "Odd", "Speed", "Waving"})
            {
                if (const AnimatorValue* value = parameters->Find(name))
                {
                    text += std::visit([&](auto v) { return fmt::format(" {}={}", name, v); }, *value);
                }
            }
        }
        return text;
    }

    // The member order matters: assets comes first, so the scratch root is in place before the
    // others are built and goes after them. The shelf outlives the actor, whose animator is handed
    // a lookup that points into the shelf.
    ScratchAssets assets;
    ClipShelf shelf;
    Actor actor;
    AnimatorComponent* animator = nullptr;
    int loads = 0;
};

// An entry of the animator's palette against its expected matrix, within what the poses' trips through
// being taken apart and put back together allow, from the estimate's bound (PaletteToleranceOf).
void ExpectPaletteEntry(const AnimatorComponent& animator, std::size_t joint,
                        const Matrix4x4<float>& expected, int passes, const std::string& what)
{
    const Matrix4x4<float>* palette = animator.GetBoneTransforms().data();
    // The expected position is where the entry takes the model's origin, so it serves as the image
    // point. Elements 0 to 11 hold the axes, whose bound does not depend on distance; from 12 on
    // the bound grows with the distances between the joints.
    const PaletteTolerance tolerance =
        PaletteToleranceOf(animator.GetSkeleton(), palette, joint, expected.GetPosition(), passes);
    for (std::size_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(palette[joint][i], expected[i], i >= 12 ? tolerance.image : tolerance.axis)
            << what << ", element " << i;
    }
}

TEST(AnimatorComponentTest, LoadTable)
{
    const std::string base = Layer("Base", R"("JointIndex": 0)", "Base", "Base");
    struct Case
    {
        const char* what;
        std::string text;
        const char* expected;
        const char* logged;  // part of a log line, or null
    };
    // The text that is not JSON is 12 bytes long and stops inside the list, so the error stands at
    // byte 12, its end. A JointIndex of 2.0 does not count as an integer, so that layer needs a
    // JointName: with "Head" it lands on joint 3. Only layers that stay declare parameters here,
    // so Waving is missing wherever Upper is dropped.
    const Case cases[] = {
        {"no layer list", "{}", "not loaded | |", "no \"Layers\" list"},
        {"a layer list of another type", R"({"Layers": {}})", "not loaded | |", "no \"Layers\" list"},
        {"not JSON", R"({"Layers": [)", "not loaded | |", "refused: Invalid value. (at byte 12)"},
        {"layers without a clip set",
         R"({"Layers": [{"Name": "A", "JointIndex": 0, "StateMachinePath": "SM/Base.json"}]})", "loaded | |",
         "1 layer(s)"},
        {"one base layer seeds its declarations", Animator({base}),
         "loaded | 0:Base | Count=0 IsRunning=false Jump=false Speed=0", nullptr},
        {"an integer joint index wins over the joint name",
         Animator({base, Layer("Upper", R"("JointIndex": 5, "JointName": "Head")", "Upper", "Upper")}),
         "loaded | 0:Base 5:Upper | Count=0 IsRunning=false Jump=false Speed=0 Waving=false", nullptr},
        {"a fractional joint index falls back to the name",
         Animator({base, Layer("Upper", R"("JointIndex": 2.0, "JointName": "Head")", "Upper", "Upper")}),
         "loaded | 0:Base 3:Upper | Count=0 IsRunning=false Jump=false Speed=0 Waving=false", nullptr},
        {"a fractional joint index without a name is skipped",
         Animator({Layer("Upper", R"("JointIndex": 2.0)", "Upper", "Upper"), base}),
         "loaded | 0:Base | Count=0 IsRunning=false Jump=false Speed=0", "1 layer(s)"},
        {"an unknown joint name skips that layer only",
         Animator({Layer("Upper", R"("JointName": "Tail")", "Upper", "Upper"), base}),
         "loaded | 0:Base | Count=0 IsRunning=false Jump=false Speed=0", "the joint \"Tail\""},
        {"a joint outside the skeleton is skipped",
         Animator({Layer("Upper", R"("JointIndex": 6)", "Upper", "Upper"), base}),
         "loaded | 0:Base | Count=0 IsRunning=false Jump=false Speed=0", "outside the skeleton"},
        {"layers are sorted by joint",
         Animator({Layer("Upper", R"("JointIndex": 3)", "Upper", "Upper"), base}),
         "loaded | 0:Base 3:Upper | Count=0 IsRunning=false Jump=false Speed=0 Waving=false", nullptr},
        {"the first layer on a joint stays, and so do its declarations",
         Animator({base, Layer("Second", R"("JointIndex": 0)", "Upper", "Upper")}),
         "loaded | 0:Base | Count=0 IsRunning=false Jump=false Speed=0",
         "1 layer(s) on a joint an earlier layer of the file holds are dropped (the first: \"Second\" on "
         "joint "
         "0)"},
        {"a machine that does not load leaves its layer still",
         Animator({Layer("Base", R"("JointIndex": 0)", "Broken", "Base")}), "loaded | 0:Base |",
         "State machine \"SM/Broken.json\" refused"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Each case needs a rig of its own, because a second load on the same animator would keep
        // the layers of the first.
        AnimatorRig rig;
        rig.Load(c.text);
        EXPECT_EQ(rig.Describe(), c.expected) << c.what;
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what << ": " << log.Text();
        }
        // Updating must also work on an animator that did not load, has no layers or has a layer
        // without a machine.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NO_THROW(rig.animator->Update(0.05f)) << c.what;
        }
    }

    LogCapture log;
    AnimatorRig rig;
    rig.animator->LoadAnimator("Animators/Missing.json", false);
    EXPECT_EQ(rig.Describe(), "not loaded | |");
    EXPECT_NE(log.Text().find("Animator \"Animators/Missing.json\" refused: it cannot be opened"),
              std::string::npos);
}

// A second layer of a file on a joint is dropped without being read: a file that lists one joint many times
// (here with a machine that is not there and the clips of another layer) costs what listing it once does,
// and the log has one line for all of them.
TEST(AnimatorComponentTest, LayersOnAJointTakenInTheFileAreNotRead)
{
    LogCapture log;
    AnimatorRig rig;
    std::vector<std::string> layers = {Layer("Base", R"("JointIndex": 0)", "Base", "Base")};
    // Reading a repeated layer would leave two traces: the missing machine in the log and Wave,
    // from the Upper set, in the shelf's requests.
    layers.insert(layers.end(), 1000, Layer("Again", R"("JointIndex": 0)", "Missing", "Upper"));
    rig.Load(Animator(layers));
    EXPECT_EQ(rig.Describe(), "loaded | 0:Base | Count=0 IsRunning=false Jump=false Speed=0");
    // One request for each entry of the Base clip set, in file order. Idle's frame event does not
    // count as an override, so it is plain as well.
    const std::vector<std::string> baseClipsOnly = {"Idle|plain", "Run|plain"};
    EXPECT_EQ(rig.shelf.requests, baseClipsOnly);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("SM/Missing.json"), std::string::npos) << text;
    EXPECT_NE(text.find("1000 layer(s) on a joint an earlier layer of the file holds are dropped (the first: "
                        "\"Again\" on joint 0)"),
              std::string::npos)
        << text;
}

TEST(AnimatorComponentTest, SettersAndGettersFollowTheLoad)
{
    AnimatorRig rig;
    const AnimatorComponent::Palette identity{};
    // Before a load the setters do nothing and the palette stays identity, whatever the updates.
    rig.animator->SetBool("IsRunning", true);
    rig.animator->SetTrigger("Jump");
    rig.animator->Update(0.1f);
    EXPECT_EQ(rig.animator->GetParameters(), nullptr);
    EXPECT_EQ(rig.animator->GetBoneTransforms(), identity);
    EXPECT_EQ(rig.animator->GetCurrentAnimation(0), nullptr);
    EXPECT_THROW(rig.animator->GetSocketTransform("head"), std::out_of_range);

    // Loaded without layers: the setters add entries.
    rig.Load(R"({"Layers": []})");
    EXPECT_EQ(rig.Describe(), "loaded | |");
    rig.animator->SetTrigger("Jump");
    // The view is 13 characters long with a NUL after "Speed", and the entry is named by the part
    // before the NUL.
    rig.animator->SetFloat(std::string_view("Speed\0ignored", 13), 2.5f);
    EXPECT_EQ(rig.Describe(), "loaded | | Jump=true Speed=2.5");
    rig.animator->Update(0.1f);
    EXPECT_EQ(rig.animator->GetBoneTransforms(), identity);
    // Sockets get entries at the first load: identity until a pose is composed.
    EXPECT_EQ(rig.animator->GetSocketTransform("head"), Matrix4x4<float>());
    // The socket "head_socket" is found as "head", and this name too is cut at its NUL.
    EXPECT_EQ(rig.animator->GetSocketTransform(std::string_view("head\0x", 6)), Matrix4x4<float>());
    try
    {
        rig.animator->GetSocketTransform("hand");  // the skeleton's socket is "hand_skt"
        ADD_FAILURE() << "no error";
    }
    catch (const std::out_of_range& error)
    {
        // The wording is checked along with the type, so a change to how sockets are looked up
        // must keep this text.
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }

    // A second load keeps its layers, adds layers on free joints and replaces the parameter table.
    rig.Load(Animator({Layer("Upper", R"("JointIndex": 2)", "Upper", "Upper")}));
    EXPECT_EQ(rig.Describe(), "loaded | 2:Upper | Waving=false");
    rig.Load(Animator({Layer("Base", R"("JointIndex": 0)", "Base", "Base"),
                       Layer("Again", R"("JointIndex": 2)", "Head", "Head")}));
    // Again finds joint 2 held by Upper from the earlier load and does not replace it, yet its
    // machine still declares Nod; a layer repeated within one file declares nothing. Waving is
    // gone although Upper stays, because the table is made from this file's layers.
    EXPECT_EQ(rig.Describe(),
              "loaded | 0:Base 2:Upper | Count=0 IsRunning=false Jump=false Nod=false Speed=0");
    EXPECT_EQ(rig.animator->GetCurrentAnimation(3), nullptr);
}

TEST(AnimatorComponentTest, UpdatesNeedABaseLayer)
{
    AnimatorRig rig;
    std::vector<std::string> events;
    auto listener = Kiv::Event::Subscribe<Kiv::Event::AnimationEvent>(
        [&](const Kiv::Event::AnimationEvent& event) { events.push_back(event.eventName); });
    rig.Load(Animator({Layer("Base", R"("JointIndex": 1)", "Base", "Base")}));
    // No layer holds joint 0, so the update leaves everything as it is. The layer on the hips has
    // no current state yet because it enters its first one only in an update that reaches it.
    rig.animator->Update(0.1f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(rig.animator->GetLayer(1)->GetCurrentState(), nullptr);  // not even advanced
    EXPECT_EQ(rig.animator->GetBoneTransforms(), AnimatorComponent::Palette{});

    rig.Load(Animator({Layer("Base", R"("JointIndex": 0)", "Base", "Base")}));
    // The layer kept on joint 1 starts here too: a base layer from a later load is enough to set
    // it going.
    rig.animator->Update(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"IdleStep", "IdleStep"}));  // both layers play Idle
    ASSERT_NE(rig.animator->GetCurrentAnimation(0), nullptr);
    EXPECT_EQ(rig.animator->GetCurrentAnimation(0)->GetAnimation()->Name, "Idle");
    Kiv::Event::Unsubscribe<Kiv::Event::AnimationEvent>(listener.get());
}

TEST(AnimatorComponentTest, ParametersOfTheWrongKindFailTheirConditions)
{
    AnimatorRig rig;
    rig.Load(Animator({Layer("Base", R"("JointIndex": 0)", "Base", "Base")}));
    // "Count" is declared an int; a float under its name fails the int condition instead of throwing.
    rig.animator->SetFloat("Count", 5.0f);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NO_THROW(rig.animator->Update(0.1f));
    }
    // 5.0 would meet the condition if only the number counted, as the int 5 does below. Staying in
    // Idle thus shows that the kind of the value decides.
    EXPECT_EQ(rig.animator->GetLayer(0)->GetCurrentState()->GetName(), "Idle");
    rig.animator->GetParameters()->SetInt("Count", 5);
    rig.animator->Update(0.1f);
    EXPECT_EQ(rig.animator->GetLayer(0)->GetNextState()->GetName(), "Run");
}

TEST(AnimatorComponentTest, ComputePoseAgainstHandComputedPalettes)
{
    // With the base clip at x = m + 0.5 (halfway between frames 0 and 1), the hips turned a quarter about y
    // and each bind transform a translation p_j = (0, 10 j, j), the palette entries are: rotation of the
    // turn below the hips, translation = sum of the joints' model offsets - p_j turned.
    struct Expected
    {
        std::size_t joint;
        bool turned;
        Vector3<float> translation;
    };
    struct Case
    {
        const char* what;
        std::vector<std::string> layers;
        std::vector<const char*> triggers;  // set after the first update
        int updates;
        // In the fading case three updates bring the clips to frame 1.5, where the base gives
        // 101.5 and Wave 501.5. By the third update half of the 0.1 s blend has passed, so spine
        // and head each add 301.5 and the head's z is 603. With the deeper layer in NONE the spine
        // adds 500.5 from Wave but the head 100.5 from the base, 601 in all: the head falls back
        // to the base pose, not to the Upper layer's.
        std::vector<Expected> palette;
        Vector3<float> headSocket;  // in the world
        int passes;                 // 2 where two layers' poses are blended, else 1
    };
    const std::string base = Layer("Base", R"("JointIndex": 0)", "Base", "Base");
    const std::string upper = Layer("Upper", R"("JointIndex": 2)", "Upper", "Upper");
    const std::string head = Layer("Head", R"("JointIndex": 3)", "Head", "Head");
    // Joint 3 of the first case by hand: the root stands at (100.5, 0, 0) and the hips at (201, 1,
    // 0). Below the turn the spine adds (0, 2, 100.5) and the head (0, 3, 100.5), which gives
    // (201, 6, 201). The bind position (0, 30, 3) turns to (-3, 30, 0); taking it off leaves (204,
    // -24, 201). The socket, 5 above the head, is at (201, 11, 201), and the actor takes it to
    // (1000 - 201, 11, 201).
    const Case cases[] = {
        {"the base layer alone",
         {base},
         {},
         1,
         {{0, false, {100.5f, 0.0f, 0.0f}},
          {1, true, {202.0f, -9.0f, 0.0f}},
          {3, true, {204.0f, -24.0f, 201.0f}},
          {5, true, {206.0f, -44.0f, 100.5f}}},
         {799.0f, 11.0f, 201.0f},
         1},
        {"an overlay on the spine at full weight",
         {base, upper},
         {},
         1,
         {{1, true, {202.0f, -9.0f, 0.0f}},
          {3, true, {204.0f, -24.0f, 1001.0f}},
          {5, true, {206.0f, -44.0f, 100.5f}}},
         {-1.0f, 11.0f, 201.0f},
         1},
        {"an overlay fading into NONE at half weight",
         {base, upper},
         {"Stop"},
         3,
         {{1, true, {204.0f, -9.0f, 0.0f}},
          {3, true, {206.0f, -24.0f, 603.0f}},
          {5, true, {208.0f, -44.0f, 101.5f}}},
         {397.0f, 11.0f, 203.0f},
         2},
        {"a deeper layer in NONE shows the base pose under it",
         {base, upper, head},
         {},
         1,
         {{2, true, {203.0f, -17.0f, 500.5f}},
          {3, true, {204.0f, -24.0f, 601.0f}},
          {4, true, {205.0f, -33.0f, 1001.0f}}},
         {399.0f, 11.0f, 201.0f},
         1},
    };
    for (const Case& c : cases)
    {
        AnimatorRig rig;
        // The actor's transform enters the socket check only; the palette entries stay in model
        // space.
        rig.actor.transform = TurnedTranslation(1000.0f, 0.0f, 0.0f);
        rig.Load(Animator(c.layers));
        // At 10 frames per second 0.05 s is half a frame, which gives the .5 in the expected
        // numbers. Triggers are set after this first update, so a fade starts from a layer that
        // has already played; the loop below counts from 1 because of it.
        rig.animator->Update(0.05f);
        for (const char* trigger : c.triggers)
        {
            rig.animator->SetTrigger(trigger);
        }
        for (int i = 1; i < c.updates; ++i)
        {
            rig.animator->Update(0.05f);
        }
        for (const Expected& e : c.palette)
        {
            const Matrix4x4<float> expected =
                e.turned ? TurnedTranslation(e.translation.x, e.translation.y, e.translation.z)
                         : Translation(e.translation.x, e.translation.y, e.translation.z);
            ExpectPaletteEntry(*rig.animator, e.joint, expected, c.passes,
                               fmt::format("{}: joint {}", c.what, e.joint));
        }
        // The head socket sits 5 up from the head; the actor's transform turns it and moves it by 1000 on x,
        // rounding on terms of a thousand units.
        const Vector3<float> inModel = rig.actor.transform.GetInverse().TransformPoint(c.headSocket);
        // Undoing the actor's transform gives (201, 11, 201) for the first case. Joint 3 carries
        // the socket, so its bound is taken for that point.
        const float SocketTolerance =
            PaletteToleranceOf(rig.animator->GetSkeleton(), rig.animator->GetBoneTransforms().data(), 3,
                               inModel, c.passes)
                .image +
            8.0f * EstimateBounds::kRounding * (c.headSocket.Length() + 1000.0f);
        const Matrix4x4<float>& socket = rig.animator->GetSocketTransform("head");
        EXPECT_NEAR(socket[12], c.headSocket.x, SocketTolerance) << c.what;
        EXPECT_NEAR(socket[13], c.headSocket.y, SocketTolerance) << c.what;
        EXPECT_NEAR(socket[14], c.headSocket.z, SocketTolerance) << c.what;
    }
}
}  // namespace
