// The passive interface handler on the game's interface file: what Initialize leaves (the start-up dump,
// the sliders, the overlays, the transition, the sounds), the dialogue overlay's paging as one table, the
// sensitivity snap, and what a file without some properties leaves out.
#include "game/RivePassiveHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "InterfaceTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/audio/AudioHooks.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/render/rive/RiveValues.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "platform/audio/RecordingBackend.h"

namespace
{
using Kiv::Platform::Audio::RecordingBackend;
using PassiveHandler::RivePassiveHandler;

// The trailing slash matters: In() only joins this folder and a property's name, adding nothing
// between them.
const char* const Dialogue = "pGameView/pDialogueOverlay/";
const char* const Sensitivity = "pOptionsView/pOptionsMouseSensitivity/value";

// The environment has to set KIV_BIN_DIR before these tests run.
std::filesystem::path StagedAssets()
{
    return std::filesystem::path(std::getenv("KIV_BIN_DIR")) / "Assets";
}
// Handed to the audio hooks as a plain function pointer, so it takes its root from StagedAssets()
// and not from the fixture. By the rules of the path operator, a relative path lands under the
// staged folder, while an absolute one would replace it.
std::filesystem::path ResolveStaged(const std::string& path)
{
    return StagedAssets() / path;
}

// What the handler raises.
class HandlerEvents : public Kiv::SafeListener
{
public:
    // One entry for each event, in the order raised, so comparing the whole list checks how often
    // the handler raised it as well as the values.
    std::vector<float> sensitivities;
    std::vector<std::string> resumes;
    // A running total that no test resets; expected values are totals so far, not counts per step.
    int startGames = 0;
    // The callbacks capture this object's address, so it has to stay where it was built while they
    // are subscribed.
    HandlerEvents()
    {
        Subscribe<GameEvent::UpdateMouseSensitivity>([this](const GameEvent::UpdateMouseSensitivity& e)
                                                     { sensitivities.push_back(e.mySensitivity); });
        Subscribe<GameEvent::CameraEventResume>([this](const GameEvent::CameraEventResume& e)
                                                { resumes.push_back(e.myName); });
        Subscribe<GameEvent::StartGame>([this](const GameEvent::StartGame&) { ++startGames; });
    }
};

// Adds the dialogue controller and a recorded sound system to the loaded interface scene. The
// handler itself is not started here: a test calls Initialize() when it is ready, so it can first
// change properties or swap the scene.
class PassiveHandlerTest : public GameInterfaceTest::InterfaceScene
{
protected:
    PassiveHandlerTest()
    {
        Kiv::ServiceRegistry::Register(std::make_unique<DialogueController>());
        Kiv::AudioHooks::Install({&ResolveStaged, nullptr, nullptr});
        Kiv::Platform::Audio::SystemSettings settings;
        // Sound time is the fixture's own number, so nothing here depends on how fast the test
        // runs. Both callbacks capture the fixture, not copies of its fields.
        settings.clock = [this] { return now; };
        settings.makeOutput = [this]() -> std::unique_ptr<Kiv::Platform::Audio::OutputBackend>
        {
            auto output = std::make_unique<RecordingBackend>();
            // The sound system gets ownership of the output; the fixture keeps only a plain
            // pointer to read the records, valid as long as that output lives.
            recording = output.get();
            return output;
        };
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Audio>(settings));
        audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
        audio->Init();
    }
    // This body runs before the base class resets the scene, so the handler is shut down while the
    // scene it was started on still exists. It also runs after a test that has already called
    // Shutdown(), so a second call has to be harmless.
    ~PassiveHandlerTest() override
    {
        RivePassiveHandler::Shutdown();
        Kiv::AudioHooks::Reset();
    }

    // Initialize, with what it prints to standard output.
    std::string Initialize() const
    {
        testing::internal::CaptureStdout();
        RivePassiveHandler::Initialize(*scene);
        // Fetching the text also ends the capture, which has to happen before another can start.
        return testing::internal::GetCapturedStdout();
    }
    // The joined string is a temporary that lives until the lookup returns, so its c_str() is good
    // for the call but must not be kept.
    Kiv::RiveProperty* In(const char* folder, const char* name) const
    {
        return Property((std::string(folder) + name).c_str());
    }
    // The count keeps growing and reading it does not reset it, so the tests compare totals.
    std::uint32_t Fired(const char* path) const { return Property(path)->property->GetTriggerCount(); }
    // Counts the voices started since the recording began. A caller interested in one action takes
    // the count before and after it and subtracts.
    std::size_t Plays() const
    {
        std::size_t plays = 0;
        for (const RecordingBackend::Record& record : recording->Records())
        {
            plays += record.call == RecordingBackend::Call::PlayVoice ? 1 : 0;
        }
        return plays;
    }
    static DialogueController& Controller() { return *Kiv::ServiceRegistry::Get<DialogueController>(); }
    // The step table below uses state 1 for a press and 2 for a release. The tests read the
    // results straight after the dispatch, with no scene update between.
    static void Jump(std::uint8_t state)
    {
        GameInputEvent::ActionJump event;
        event.value.state = state;
        Kiv::Event::Dispatch(event);
    }

    // Lets the sound system's parameters reach their targets.
    void Settle()
    {
        // The only place the clock moves; between calls to Settle() time stands still for the
        // sound system.
        now += 2.0;
        audio->Update();
    }

    double now = 0.0;
    // Not owned: the service registry holds the sound system.
    Kiv::Audio* audio = nullptr;
    RecordingBackend* recording = nullptr;
    // Built before the constructor's body runs, so it already listens when a test calls
    // Initialize() and catches what is raised during that call.
    HandlerEvents raised;
};

// The launch details are switched on first, which serves two checks: the dump must show true, the
// state before the handler's writes, and the flag must be false at the end, because Initialize()
// hides them.
TEST_F(PassiveHandlerTest, InitializePrintsTheViewModelThenAppliesTheStartingSliders)
{
    SetBoolValue(Property("pGameView/pCollectibleHUD/showLaunchDetails"), true);
    const std::string printed = Initialize();
    // The dump is the file's view model before any of the handler's writes.
    std::ifstream golden(std::string(std::getenv("KIV_SOURCE_DIR")) +
                             "/tests/game/interface/reference/qz_interface_viewmodel.txt",
                         std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. The file is opened in binary mode, so line endings are compared as they are
    // stored.
    std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    const std::size_t at = expected.find("showLaunchDetails [Boolean] -- Value: false");
    // Has to stop the test here: replace() throws when its position is npos.
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, std::string("showLaunchDetails [Boolean] -- Value: false").size(),
                     "showLaunchDetails [Boolean] -- Value: true");
    EXPECT_EQ(printed, expected);

    // The sensitivity slider moves from the file's 0.5 to 0.7, which reaches the cameras at once as
    // 2 * 0.7 * 0.7 in single precision.
    EXPECT_FLOAT_EQ(GetNumberValue(Property(Sensitivity)), 0.7f);
    EXPECT_EQ(raised.sensitivities, std::vector<float>{0.97999996f});
    // The buses follow the sliders' values; the launch details start hidden.
    Kiv::Platform::Audio::BusHandle bus;
    float volume = 0.0f;
    ASSERT_EQ(audio->GetSystem()->GetBus("bus:/Music", bus), Kiv::Platform::Audio::Result::Ok);
    audio->GetSystem()->GetBusVolume(bus, volume);
    EXPECT_FLOAT_EQ(volume, 0.8f);
    // Moved after Initialize(), so this checks the lasting binding and not just the starting
    // value. The bus is read back without Settle(): the new volume has to be set at once.
    SetNumberValue(Property("pOptionsView/pOptionsSFXVolume/value"), 0.3f);
    ASSERT_EQ(audio->GetSystem()->GetBus("bus:/SFX", bus), Kiv::Platform::Audio::Result::Ok);
    audio->GetSystem()->GetBusVolume(bus, volume);
    EXPECT_FLOAT_EQ(volume, 0.3f);
    EXPECT_FALSE(GetBoolValue(Property("pGameView/pCollectibleHUD/showLaunchDetails")));
}

// Follows one dialogue of three lines from its first line past its last. The steps build on each
// other, so their order cannot be changed.
TEST_F(PassiveHandlerTest, TheDialogueOverlayPagesOnJumpReleases)
{
    Initialize();
    // Shown with nothing selected: nothing changes.
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    EXPECT_EQ(Fired("pGameView/pDialogueOverlay/showDialogue"), 0u);
    EXPECT_EQ(GetBoolValue(In(Dialogue, "hasNext")), false);

    // The leading :: is needed because the path constant above has the same name and hides the
    // type inside this namespace.
    const ::Dialogue& dialogue = DialogueTable::ShipCrewMissingDialogue;  // three lines
    Controller().SetDialogue(&dialogue);
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    EXPECT_EQ(Fired("pGameView/pDialogueOverlay/showDialogue"), 1u);
    // References to the live properties, so the later reads through them see what the handler has
    // written since.
    Kiv::Vui::PropertyInstance& name = *In(Dialogue, "nameString")->property;
    Kiv::Vui::PropertyInstance& line = *In(Dialogue, "dialogueString")->property;
    EXPECT_EQ(name.GetString(), dialogue.speaker);
    EXPECT_EQ(line.GetString(), dialogue.lines[0]);

    struct Step
    {
        const char* what;
        bool locked;
        std::uint8_t state;
        std::size_t line;     // shown afterwards
        bool hasNext;         // written by the release (before any advance)
        std::size_t resumes;  // camera resumes raised so far
        std::uint32_t continues;
    };
    const Step steps[] = {
        {"a press changes nothing", false, 1, 0, false, 0, 0},
        {"a release while locked only refreshes hasNext", true, 2, 0, true, 0, 1},
        {"release: second line", false, 2, 1, true, 0, 2},
        {"release: third line, hasNext from before", false, 2, 2, true, 0, 3},
        {"release on the last line resumes the camera", false, 2, 2, false, 1, 4},
        {"and again at every further release", false, 2, 2, false, 2, 5},
        {"locked again: nothing is raised", true, 2, 2, false, 2, 6},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Set before the jump, because the handler looks at the lock when the release arrives.
        SetBoolValue(In(Dialogue, "dialogueLocked"), step.locked);
        Jump(step.state);
        EXPECT_EQ(line.GetString(), dialogue.lines[step.line]);
        EXPECT_EQ(GetBoolValue(In(Dialogue, "hasNext")), step.hasNext);
        EXPECT_EQ(raised.resumes.size(), step.resumes);
        EXPECT_EQ(Fired("pGameView/pDialogueOverlay/continueDialogue"), step.continues);
    }
    EXPECT_EQ(raised.resumes, (std::vector<std::string>{"", ""}));
    // No dialogue selected any more: hasNext false, nothing raised or advanced, "continue" still fires.
    SetBoolValue(In(Dialogue, "hasNext"), true);
    Controller().SetDialogue(nullptr);
    // Unlocked, so the lock cannot be the reason why nothing is raised or advanced.
    SetBoolValue(In(Dialogue, "dialogueLocked"), false);
    Jump(2);
    EXPECT_FALSE(GetBoolValue(In(Dialogue, "hasNext")));
    EXPECT_EQ(raised.resumes.size(), 2u);
    EXPECT_EQ(line.GetString(), dialogue.lines[2]);
    EXPECT_EQ(Fired("pGameView/pDialogueOverlay/continueDialogue"), 7u);
}

// The raised value is twice the square of the slider's: 0.5 gives 2 * 0.5 * 0.5 = 0.5, and 1 gives
// 2. A slider set to 0.05 ends at 0.1 and raises 2 * 0.1 * 0.1 = 0.02 once, with no 0.005 before
// it. Each row starts from where the row before left the slider, which is why setting 0.1 raises
// nothing right after a snap but does after 0.5.
TEST_F(PassiveHandlerTest, SensitivityBelowATenthSnapsToATenth)
{
    Initialize();
    struct Row
    {
        float slider;
        float after;                // the slider's value afterwards
        std::vector<float> raised;  // UpdateMouseSensitivity values
    };
    // In order, from 0.5.
    const Row rows[] = {
        {0.05f, 0.1f, {0.020000001f}},  // snapped, and only the snapped value is raised
        {0.5f, 0.5f, {0.5f}},
        {0.0f, 0.1f, {0.020000001f}},
        {0.1f, 0.1f, {}},  // already there: no change, no call
        {0.5f, 0.5f, {0.5f}},
        {0.1f, 0.1f, {0.020000001f}},  // a tenth itself passes
        {1.0f, 1.0f, {2.0f}},
    };
    // Initialize() leaves the slider at 0.7; this gives the first row its known start. The event
    // it raises is cleared at the top of the loop.
    SetNumberValue(Property(Sensitivity), 0.5f);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.slider);
        raised.sensitivities.clear();
        SetNumberValue(Property(Sensitivity), row.slider);
        EXPECT_FLOAT_EQ(GetNumberValue(Property(Sensitivity)), row.after);
        EXPECT_EQ(raised.sensitivities, row.raised);
    }
}

TEST_F(PassiveHandlerTest, TheTransitionStartsANewGameOnlyOverTheNewGameOverlay)
{
    Initialize();
    struct Row
    {
        std::uint32_t overlay;
        bool safe;
        // The total over the rows so far, not this row's own count.
        int startGames;
    };
    // The safe point reports through the callback; only a true flag over overlay 2 starts a game.
    const Row rows[] = {{1, true, 0}, {1, false, 0}, {2, true, 1}, {2, false, 1}, {0, true, 1}, {2, true, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.overlay << " " << row.safe);
        // Both start away from 0, so a reset to 0 by a new game can be told from parameters left
        // alone. They settle before the flag is touched.
        audio->SetGlobalParameter("Track", 3.0f);
        audio->SetGlobalParameter("Lowpass", 1.0f);
        Settle();
        // A change of the flag either way, made over overlay 2 or another.
        SetEnumIndex(Property("overlayPage"), 0);
        // Put to the opposite value first, so that the write below is a real change and is
        // reported. This happens over overlay 0, where even a change to true starts no game.
        SetBoolValue(Property("transitionSafeToDisplayContent"), !row.safe);
        // The overlay has to be in place before the flag changes, as the handler checks it at that
        // moment. In the row for overlay 2 and false, the flag is still true when overlay 2
        // appears, and the unchanged total shows that changing the overlay alone starts nothing.
        SetEnumIndex(Property("overlayPage"), row.overlay);
        SetBoolValue(Property("transitionSafeToDisplayContent"), row.safe);
        EXPECT_EQ(raised.startGames, row.startGames);
        Settle();
        float track = 0.0f;
        float lowpass = 0.0f;
        audio->GetSystem()->GetGlobalParameter("Track", track);
        audio->GetSystem()->GetGlobalParameter("Lowpass", lowpass);
        // Only a started game brings both parameters down to 0; in the other rows they must keep
        // the 3 and 1 set above.
        const bool started = row.overlay == 2 && row.safe;
        EXPECT_FLOAT_EQ(track, started ? 0.0f : 3.0f);
        EXPECT_FLOAT_EQ(lowpass, started ? 0.0f : 1.0f);
    }
}

TEST_F(PassiveHandlerTest, GameEventsShowTheOverlaysUntilShutdown)
{
    Initialize();
    const char* const jetpack = "pGameView/pJetpackUnlockOverlay/playJetpackUnlockOverlay";
    Kiv::Event::Dispatch(GameEvent::PlayerGainGlideAbility{});
    EXPECT_EQ(Fired(jetpack), 1u);
    Kiv::Event::Dispatch(GameEvent::SetShipUIVisibility{true});
    EXPECT_TRUE(GetBoolValue(Property("pGameView/pCollectibleHUD/showLaunchDetails")));
    Kiv::Event::Dispatch(GameEvent::SetShipUIVisibility{false});
    EXPECT_FALSE(GetBoolValue(Property("pGameView/pCollectibleHUD/showLaunchDetails")));
    Kiv::Event::Dispatch(RiveEvent::SetCircleTransition{true});
    EXPECT_TRUE(GetBoolValue(Property("pCircleTransition/isVisible")));
    // Ended subscriptions reach nothing.
    RivePassiveHandler::Shutdown();
    // Both events would leave a trace if they still arrived: the jetpack count would go to 2 and
    // the circle would be hidden.
    Kiv::Event::Dispatch(GameEvent::PlayerGainGlideAbility{});
    Kiv::Event::Dispatch(RiveEvent::SetCircleTransition{false});
    // A dialogue is selected so that the missing selection cannot be what keeps showDialogue from
    // firing.
    Controller().SetDialogue(&DialogueTable::ShipLaunchDialogue);
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    EXPECT_EQ(Fired(jetpack), 1u);
    EXPECT_TRUE(GetBoolValue(Property("pCircleTransition/isVisible")));
    EXPECT_EQ(Fired("pGameView/pDialogueOverlay/showDialogue"), 0u);
}

TEST_F(PassiveHandlerTest, EachAudioTriggerPlaysItsInterfaceSound)
{
    Initialize();
    struct Row
    {
        const char* trigger;
        // The id the event is registered under, which has to agree with the one the handler plays
        // for this trigger.
        std::uint32_t sound;
        const char* event;
    };
    const Row rows[] = {
        {"pAudio/iaBlip", 34, "event:/Interface/Blip"},
        {"pAudio/iaDialogueEnter", 35, "event:/Interface/DialogueEnter"},
        {"pAudio/iaHover", 36, "event:/Interface/Hover"},
        {"pAudio/iaStart", 37, "event:/Interface/Start"},
        {"pAudio/iaEnter", 38, "event:/Interface/Enter"},
        {"pAudio/iaBack", 39, "event:/Interface/Back"},
        {"pAudio/iaDismiss", 40, "event:/Interface/Dismiss"},
        {"pAudio/iaToggle", 41, "event:/Interface/Toggle"},
    };
    // One sound id known at a time: its trigger plays one sound, every other trigger none.
    const auto saved = Kiv::Audio::EventTable;
    // Fires all eight triggers for each of the eight registered sounds, so a trigger bound to a
    // neighbour's id fails twice: silent in its own round and heard in the other.
    for (const Row& registered : rows)
    {
        SCOPED_TRACE(registered.trigger);
        Kiv::Audio::EventTable.clear();
        ASSERT_TRUE(audio->RegisterEvent(registered.event, registered.sound));
        for (const Row& row : rows)
        {
            const std::size_t before = Plays();
            FireTrigger(Property(row.trigger));
            // Rows are told apart by address, which works because both loops walk the same array
            // by reference.
            EXPECT_EQ(Plays() - before, &row == &registered ? 1u : 0u) << row.trigger;
        }
        // A trigger count of 0 plays nothing.
        const std::size_t before = Plays();
        Kiv::Vui::PropertyInstance& trigger = *Property(registered.trigger)->property;
        // Calls the callback directly with a count of 0. In the first round id 34 is registered
        // and in the last round id 41 is, so there the count alone keeps the sound from playing.
        RivePassiveHandler::PlayInterfaceSound<34>(trigger, 0);
        RivePassiveHandler::PlayInterfaceSound<41>(trigger, 0);
        EXPECT_EQ(Plays(), before);
    }
    Kiv::Audio::EventTable = saved;
}

// An interface file with the dialogue overlay, the sliders, the jetpack trigger and the overlay page left
// out: each missing path is logged and its binding skipped; what is there still works.
TEST_F(PassiveHandlerTest, MissingPropertiesAreLoggedAndSkipped)
{
    const char* const partial = R"({"format": "vui", "version": 1,
      "viewModels": [
        {"name": "Root", "properties": [{"name": "pGameView", "kind": "viewModel", "viewModel": "Game"},
                                        {"name": "pCircleTransition", "kind": "viewModel", "viewModel": "Circle"}]},
        {"name": "Game", "properties": [{"name": "pCollectibleHUD", "kind": "viewModel", "viewModel": "Hud"}]},
        {"name": "Hud", "properties": [{"name": "showLaunchDetails", "kind": "boolean"}]},
        {"name": "Circle", "properties": [{"name": "isVisible", "kind": "boolean"}]}],
      "artboards": [{"name": "A", "width": 100, "height": 100, "viewModel": "Root"}]})";
    // The fixture has already loaded the full interface from the sample assets; from here on files
    // come from the test's own folder.
    EngineAssetRoot = folder;
    WriteAsset("Rive/partial.riv", partial);
    // Takes the place of the fixture's scene. It has to happen before Initialize(), which is given
    // whatever scene is held at that time, and Property() then looks in the new one too.
    scene = std::make_unique<Kiv::RiveScene>();
    scene->Load("Rive/partial.riv");
    ASSERT_NE(scene->GetViewModelHandle(), nullptr);
    // The messages are searched for in the captured standard output, so logging is set up before
    // the handler starts.
    InitializeLogging();
    const std::string printed = Initialize();
    for (const char* path :
         {"pGameView/pDialogueOverlay", "pOptionsView/pOptionsMusicVolume/value",
          "pOptionsView/pOptionsSFXVolume/value", "pOptionsView/pOptionsMouseSensitivity/value",
          "pGameView/pJetpackUnlockOverlay/playJetpackUnlockOverlay", "overlayPage", "pAudio/iaBlip",
          "pAudio/iaToggle"})
    {
        // The quotes are part of the search, so a message about a longer path that merely begins
        // with this one does not count.
        EXPECT_NE(printed.find(std::string("\"") + path + "\" is missing"), std::string::npos) << path;
    }
    // With the slider present, Initialize() raises one sensitivity; without it there is no
    // starting value to send.
    EXPECT_TRUE(raised.sensitivities.empty());
    // The dialogue events and the jump reach no overlay; the present overlays work.
    Controller().SetDialogue(&DialogueTable::ShipLaunchDialogue);
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    Jump(2);
    EXPECT_TRUE(raised.resumes.empty());
    Kiv::Event::Dispatch(RiveEvent::SetCircleTransition{true});
    EXPECT_TRUE(GetBoolValue(Property("pCircleTransition/isVisible")));
    Kiv::Event::Dispatch(GameEvent::SetShipUIVisibility{true});
    EXPECT_TRUE(GetBoolValue(Property("pGameView/pCollectibleHUD/showLaunchDetails")));
}
}  // namespace
