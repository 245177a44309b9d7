/*
 * Drives the ImGui inspectors of the script pin types through real frames and checks when they
 * report an edit and what they do to the value. Each frame looks up the pin type of a ScriptValue,
 * calls its Inspect inside one fixed window and keeps the rectangle of the last widget. The click
 * helper aims at that rectangle and fakes input by writing to ImGuiIO between frames, since ImGui
 * only takes up new input when the next frame starts. Types must be registered and the context
 * created before a value is made or shown.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

#include "ScriptTestNodes.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/ScriptValue.h"

namespace
{
// A headless Dear ImGui context: display size and a built font atlas, no renderer.
class ValueInspectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptTest::RegisterTypes();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // The display is larger than the 400 by 300 inspector window, which leaves room for a
        // click that misses the window.
        io.DisplaySize = ImVec2(640.0f, 360.0f);
        io.DeltaTime = 1.0f / 60.0f;
        // Without a file name ImGui neither loads nor saves window settings, so no layout carries
        // over between tests.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Asking for the pixels is what builds the atlas, which NewFrame needs; the pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // Runs one frame that shows the value's inspector; returns what the inspector returned and leaves the
    // rectangle of its last widget in lastItem.
    bool Frame(ScriptValue& value, const char* pinName = "Pin")
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Inspector");
        // The lookup result is used unchecked, so the value must have a registered type.
        const ScriptPinTypeInfo* pinType = ScriptTypeRegistry::Get().FindPinType(value.GetType()->type);
        const bool edited = pinType->Inspect(pinName, value);
        // Read before End, while the inspector's widget is still ImGui's last item.
        lastMin = ImGui::GetItemRectMin();
        lastMax = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
        return edited;
    }
    // Only changes the input state; widgets notice it in the next Frame.
    void Mouse(ImVec2 position, bool down)
    {
        ImGui::GetIO().MousePos = position;
        ImGui::GetIO().MouseDown[0] = down;
    }
    ImVec2 Centre() const { return ImVec2((lastMin.x + lastMax.x) / 2, (lastMin.y + lastMax.y) / 2); }
    // Clicks the last widget, then runs frames until the inspector reports an ended edit (or gives up).
    bool ClickAndSettle(ScriptValue& value, const std::function<void()>& whileActive = {})
    {
        // This frame only lays the widget out so that Centre has a rectangle to work from; its
        // result is dropped.
        Frame(value);
        const ImVec2 target = Centre();
        Mouse(target, false);
        bool reported = Frame(value);
        // Press and release each get their own frame, because ImGui finds clicks by comparing the
        // button between frames; a press undone before the next frame would go unseen.
        Mouse(target, true);
        reported |= Frame(value);
        Mouse(target, false);
        reported |= Frame(value);
        // Used for text fields: the callback queues characters while the field is active, the next
        // frame consumes them, and losing focus then ends the edit.
        if (whileActive)
        {
            whileActive();
            reported |= Frame(value);
            Mouse(ImVec2(630, 350), true);  // click outside the window: the widget loses focus
            reported |= Frame(value);
            Mouse(ImVec2(630, 350), false);
        }
        // An edit may be reported a frame or more after the input that ended it, so up to three
        // more frames run, and none if it was already reported.
        for (int i = 0; i < 3 && !reported; ++i)
        {
            reported = Frame(value);
        }
        return reported;
    }

    static ScriptValue Make(const char* name)
    {
        return ScriptValue(ScriptTypeRegistry::Get().FindTypeByName(name)->type);
    }

    ImVec2 lastMin;
    ImVec2 lastMax;
};

TEST_F(ValueInspectorTest, EveryInspectorDrawsWithoutAnEdit)
{
    for (const char* name : {"Float", "Integer", "Boolean", "Vector2", "Vector3", "Vector4", "String"})
    {
        ScriptValue value = Make(name);
        EXPECT_FALSE(Frame(value)) << name;
        // A positive width shows that a widget was really laid out.
        EXPECT_GT(lastMax.x, lastMin.x) << name;
    }
}

// Frame picks the inspector from the value's own type, so this test opens its frame by hand to
// pass an Integer to the Float inspector. The inspector must return false and leave the 5 alone.
TEST_F(ValueInspectorTest, AnInspectorGivenAnotherTypeDoesNothing)
{
    ScriptValue integer = Make("Integer");
    *integer.As<std::int32_t>() = 5;
    ImGui::NewFrame();
    ImGui::Begin("Inspector");
    const auto* floatInspector = ScriptTypeRegistry::Get().FindPinTypeByName("Float");
    EXPECT_FALSE(floatInspector->Inspect("Pin", integer));
    ImGui::End();
    ImGui::Render();
    EXPECT_EQ(*integer.As<std::int32_t>(), 5);
}

TEST_F(ValueInspectorTest, ClickingTheCheckboxTogglesAndReportsTheEdit)
{
    ScriptValue flag = Make("Boolean");
    EXPECT_TRUE(ClickAndSettle(flag));
    EXPECT_TRUE(*flag.As<bool>());
}

TEST_F(ValueInspectorTest, TypingIntoTheFloatInputEditsTheValue)
{
    ScriptValue number = Make("Float");
    const bool reported = ClickAndSettle(number,
                                         []
                                         {
                                             for (char c : std::string("2.5"))
                                             {
                                                 ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
                                             }
                                         });
    EXPECT_TRUE(reported);
    EXPECT_FLOAT_EQ(*number.As<float>(), 2.5f);
}

TEST_F(ValueInspectorTest, TypingIntoTheStringInputEditsTheText)
{
    ScriptValue text = Make("String");
    const bool reported = ClickAndSettle(text,
                                         []
                                         {
                                             for (char c : std::string("hi"))
                                             {
                                                 ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
                                             }
                                         });
    EXPECT_TRUE(reported);
    EXPECT_EQ(*text.As<std::string>(), "hi");
}

// Drawing without input must not write a shortened text back into the value, which the size check
// would reveal.
TEST_F(ValueInspectorTest, LongTextsAreShownCutButKeptWhole)
{
    ScriptValue text = Make("String");
    *text.As<std::string>() = std::string(400, 'x');
    EXPECT_FALSE(Frame(text));
    EXPECT_EQ(text.As<std::string>()->size(), 400u);
}
}  // namespace
