// The game's binding table, driven through the real input service by synthetic SDL events: which events one
// input raises, in which order, with which values.
#include "game/InputBindings.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/input/EventPump.h"
#include "engine/core/input/Input.h"
#include "engine/core/window/SDLWindow.h"
#include "tests/engine/core/SdlTestSupport.h"

namespace
{
struct Raised
{
    std::string name;
    Kiv::InputValue value;
};

// Records every input event of the game in the order raised.
class Recorder : public Kiv::SafeListener
{
public:
    std::vector<Raised> raised;

    Recorder()
    {
        Record<EngineInputEvent::DebugToggleRenderMode>("DebugToggleRenderMode");
        Record<GameInputEvent::ActionJump>("ActionJump");
        Record<GameInputEvent::ActionMove>("ActionMove");
        Record<GameInputEvent::ActionCancelGlide>("ActionCancelGlide");
        Record<EngineInputEvent::OrbitCamera>("OrbitCamera");
        Record<EngineInputEvent::MousePosition>("MousePosition");
        Record<EngineInputEvent::MouseLeftClick>("MouseLeftClick");
        Record<GameInputEvent::ActionDismiss>("ActionDismiss");
        Record<EngineInputEvent::WindowFullscreenToggle>("WindowFullscreenToggle");
        Record<EngineInputEvent::WindowEscapeMouseCapture>("WindowEscapeMouseCapture");
        Record<EngineInputEvent::WindowClickMouseCapture>("WindowClickMouseCapture");
        Record<GameInputEvent::ActionCharge>("ActionCharge");
        Record<GameInputEvent::ActionFlame>("ActionFlame");
        Record<GameInputEvent::MouseX>("MouseX");
        Record<EngineInputEvent::AnyKeyInput>("AnyKeyInput");
        // Events with listeners but no binding: none of the table's inputs may raise them.
        Record<GameInputEvent::NoClipToggle>("NoClipToggle");
        Record<GameInputEvent::UnlockGlide>("UnlockGlide");
        Record<EngineInputEvent::DebugToggleInterfaceVisibility>("DebugToggleInterfaceVisibility");
        Record<EngineInputEvent::DebugToggleFreeCam>("DebugToggleFreeCam");
        Record<EngineInputEvent::MoveCamera>("MoveCamera");
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Raised& r : raised)
        {
            names.push_back(r.name);
        }
        return names;
    }

private:
    template <typename T>
    void Record(const char* name)
    {
        Subscribe<T>([this, name](const T& event) { raised.push_back({name, event.value}); });
    }
};

SDL_Event Key(bool down, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event Button(bool down, Uint8 button)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    return event;
}

class InputBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartSdlVideoForTests();
        window = new Kiv::Internal::WM::SDLWindow();
        ASSERT_TRUE(window->Create(200, 100, "Input bindings test", nullptr));
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Input>());
        input = Kiv::ServiceRegistry::Get<Kiv::Input>();
        ASSERT_TRUE(input->Initialize(window->GetHandle()));
        InitializeInputBindings();
        input->Update();  // the first frame reports the (absent) motion as stopped once
        recorder.raised.clear();
    }
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }

    // One frame: the events, then the service's per-frame composition.
    void Frame(const std::vector<SDL_Event>& events)
    {
        recorder.raised.clear();
        for (const SDL_Event& event : events)
        {
            input->HandleEvent(event);
        }
        input->Update();
    }
    // One frame as the engine runs it: the events queued in SDL and pumped, then the composition.
    void PumpedFrame(const std::vector<SDL_Event>& events)
    {
        recorder.raised.clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (SDL_Event event : events)
        {
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        Kiv::PollEventsJoiningMotion([this](const SDL_Event& event) { input->HandleEvent(event); });
        input->Update();
    }
    SDL_Event Motion(int x, int y, int dx, int dy) const
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window->GetHandle());
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        return event;
    }

    static Kiv::Internal::WM::SDLWindow* window;
    Kiv::Input* input = nullptr;
    Recorder recorder;
};
Kiv::Internal::WM::SDLWindow* InputBindings::window = nullptr;

TEST_F(InputBindings, OneInputRaisesItsEventsInTableOrderWithTheirValues)
{
    struct Expected
    {
        const char* name;
        float x;
        float y;
        std::uint8_t state;
    };
    struct Row
    {
        const char* what;
        std::vector<SDL_Event> press;
        std::vector<Expected> pressed;   // what the press raises
        std::vector<Expected> released;  // what the release raises
    };
    const auto key = [](SDL_Scancode code) { return std::vector<SDL_Event>{Key(true, code)}; };
    // Button actions carry state 1 on the press and 2 on the release; axis actions carry state 0 and report
    // again at the release, with 0. The any-key event comes last.
    const Row rows[] = {
        {"Escape",
         key(SDL_SCANCODE_ESCAPE),
         {{"ActionDismiss", 0, 0, 1}, {"WindowEscapeMouseCapture", 0, 0, 1}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionDismiss", 0, 0, 2}, {"WindowEscapeMouseCapture", 0, 0, 2}, {"AnyKeyInput", 0, 0, 2}}},
        {"Space",
         key(SDL_SCANCODE_SPACE),
         {{"ActionJump", 0, 0, 1}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionJump", 0, 0, 2}, {"AnyKeyInput", 0, 0, 2}}},
        {"A",
         key(SDL_SCANCODE_A),
         {{"ActionMove", 1, 0, 0}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionMove", 0, 0, 0}, {"AnyKeyInput", 0, 0, 2}}},
        {"D",
         key(SDL_SCANCODE_D),
         {{"ActionMove", -1, 0, 0}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionMove", 0, 0, 0}, {"AnyKeyInput", 0, 0, 2}}},
        {"W",
         key(SDL_SCANCODE_W),
         {{"ActionMove", 0, 1, 0}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionMove", 0, 0, 0}, {"AnyKeyInput", 0, 0, 2}}},
        {"S",
         key(SDL_SCANCODE_S),
         {{"ActionMove", 0, -1, 0}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionMove", 0, 0, 0}, {"AnyKeyInput", 0, 0, 2}}},
        {"F6",
         key(SDL_SCANCODE_F6),
         {{"DebugToggleRenderMode", 1, 0, 0}, {"AnyKeyInput", 0, 0, 1}},
         {{"DebugToggleRenderMode", 0, 0, 0}, {"AnyKeyInput", 0, 0, 2}}},
        {"F5",
         key(SDL_SCANCODE_F5),
         {{"DebugToggleRenderMode", -1, 0, 0}, {"AnyKeyInput", 0, 0, 1}},
         {{"DebugToggleRenderMode", 0, 0, 0}, {"AnyKeyInput", 0, 0, 2}}},
        {"F11",
         key(SDL_SCANCODE_F11),
         {{"WindowFullscreenToggle", 0, 0, 1}, {"AnyKeyInput", 0, 0, 1}},
         {{"WindowFullscreenToggle", 0, 0, 2}, {"AnyKeyInput", 0, 0, 2}}},
        {"Left Ctrl",
         key(SDL_SCANCODE_LCTRL),
         {{"ActionCancelGlide", 0, 0, 1}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionCancelGlide", 0, 0, 2}, {"AnyKeyInput", 0, 0, 2}}},
        {"Left Shift",
         key(SDL_SCANCODE_LSHIFT),
         {{"ActionCharge", 0, 0, 1}, {"AnyKeyInput", 0, 0, 1}},
         {{"ActionCharge", 0, 0, 2}, {"AnyKeyInput", 0, 0, 2}}},
        // An unbound key only counts as any key.
        {"Q", key(SDL_SCANCODE_Q), {{"AnyKeyInput", 0, 0, 1}}, {{"AnyKeyInput", 0, 0, 2}}},
        {"left click",
         {Button(true, SDL_BUTTON_LEFT)},
         {{"MouseLeftClick", 0, 0, 1},
          {"WindowClickMouseCapture", 0, 0, 1},
          {"ActionFlame", 0, 0, 1},
          {"AnyKeyInput", 0, 0, 1}},
         {{"MouseLeftClick", 0, 0, 2},
          {"WindowClickMouseCapture", 0, 0, 2},
          {"ActionFlame", 0, 0, 2},
          {"AnyKeyInput", 0, 0, 2}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<SDL_Event> release = row.press;
        for (SDL_Event& event : release)
        {
            event.type = event.type == SDL_KEYDOWN ? SDL_KEYUP : SDL_MOUSEBUTTONUP;
        }
        for (const auto& [events, expected] :
             {std::pair{row.press, row.pressed}, std::pair{release, row.released}})
        {
            Frame(events);
            ASSERT_EQ(recorder.raised.size(), expected.size()) << ::testing::PrintToString(recorder.Names());
            for (std::size_t i = 0; i < expected.size(); ++i)
            {
                const Raised& got = recorder.raised[i];
                EXPECT_EQ(got.name, expected[i].name) << i;
                EXPECT_FLOAT_EQ(got.value.x, expected[i].x) << got.name;
                EXPECT_FLOAT_EQ(got.value.y, expected[i].y) << got.name;
                EXPECT_EQ(got.value.state, expected[i].state) << got.name;
                EXPECT_EQ(got.value.word, -1) << got.name;
            }
        }
    }
}

TEST_F(InputBindings, PointerMotionAndPositionReachTheCameraAndTheInterfaceBeforeAClick)
{
    // A move right and down with a click in the same frame: the camera's motion before the player's, the
    // position (in window pixels) before the click, so an interface scene gets the click where it happened.
    Frame({Motion(120, 40, 5, -3), Button(true, SDL_BUTTON_LEFT)});
    const std::vector<std::string> order = {
        "OrbitCamera", "MousePosition", "MouseLeftClick", "WindowClickMouseCapture",
        "ActionFlame", "MouseX",        "AnyKeyInput"};
    ASSERT_EQ(recorder.Names(), order);
    // +x motion minus -x motion, +y motion minus -y motion; the service composes the action once per
    // motion code that changed (here two), so the frame's motion counts twice.
    EXPECT_FLOAT_EQ(recorder.raised[0].value.x, 10.0f);
    EXPECT_FLOAT_EQ(recorder.raised[0].value.y, -6.0f);
    EXPECT_FLOAT_EQ(recorder.raised[1].value.x, 120.0f);
    EXPECT_FLOAT_EQ(recorder.raised[1].value.y, 40.0f);
    EXPECT_EQ(recorder.raised[5].value.x, recorder.raised[0].value.x);
    EXPECT_EQ(recorder.raised[5].value.y, recorder.raised[0].value.y);
    // The first still frame reports the motion as stopped.
    Frame({});
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"OrbitCamera", "MouseX"}));
    EXPECT_FLOAT_EQ(recorder.raised[0].value.x, 0.0f);
}

// A mouse that reports often sends a frame's motion as many events: the camera turns by the distance moved,
// however many events carried it.
TEST_F(InputBindings, TheCameraTurnsByTheFramesMotionHoweverManyEventsCarryIt)
{
    const auto look = [this]
    {
        for (const Raised& r : recorder.raised)
        {
            if (r.name == "OrbitCamera")
            {
                return r.value;
            }
        }
        ADD_FAILURE() << "no camera motion";
        return Kiv::InputValue{};
    };
    PumpedFrame({Motion(100, 50, 20, -8)});
    const Kiv::InputValue once = look();
    PumpedFrame({});  // the motion stops
    PumpedFrame(
        {Motion(105, 48, 5, -2), Motion(110, 46, 5, -2), Motion(115, 44, 5, -2), Motion(120, 42, 5, -2)});
    const Kiv::InputValue inFour = look();
    EXPECT_FLOAT_EQ(once.x, 40.0f) << "the frame's motion counts twice (see above)";
    EXPECT_FLOAT_EQ(inFour.x, once.x);
    EXPECT_FLOAT_EQ(inFour.y, once.y);

    // Other input between the motion events of a frame: a held key's repeats, a click, a key pressed and
    // released. The camera still turns by the frame's motion, and the other input still arrives.
    SDL_Event repeat = Key(true, SDL_SCANCODE_W);
    repeat.key.repeat = 1;
    const std::vector<std::vector<SDL_Event>> interleaved = {
        {Motion(105, 48, 10, -4), repeat, Motion(120, 42, 10, -4)},
        {repeat, Motion(102, 49, 2, -1), repeat, Motion(108, 47, 6, -2), Button(true, SDL_BUTTON_LEFT),
         Motion(110, 46, 2, -1), Key(true, SDL_SCANCODE_SPACE), repeat, Motion(120, 42, 10, -4),
         Button(false, SDL_BUTTON_LEFT), Key(false, SDL_SCANCODE_SPACE)},
    };
    for (const std::vector<SDL_Event>& events : interleaved)
    {
        SCOPED_TRACE(events.size());
        PumpedFrame({});
        PumpedFrame(events);
        const Kiv::InputValue mixed = look();
        EXPECT_FLOAT_EQ(mixed.x, once.x);
        EXPECT_FLOAT_EQ(mixed.y, once.y);
    }
    const std::vector<std::string> names = recorder.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "ActionJump"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "MouseLeftClick"), names.end());
}

TEST_F(InputBindings, GamepadInputRaisesNoneOfTheTablesActions)
{
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = 30000;
    Frame({button, axis});
    // Only the any-key event (a gamepad button counts as a key).
    EXPECT_EQ(recorder.Names(), std::vector<std::string>{"AnyKeyInput"});
}

}  // namespace
