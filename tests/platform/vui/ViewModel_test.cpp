// View-model instances: starting values, typed writes that notify only on change, the one replaceable
// change callback per property, and writes made from inside a callback.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VuiTestFiles.h"

namespace
{
using Kiv::Vui::PropertyInstance;

// The artboard has no nodes, bindings or rules, so values change here only when a test writes
// them. The values given differ from zero, which tells a loaded value from the zero that a reader
// of another kind returns.
const std::string Model = VuiTest::OneArtboard(
    R"({"name": "Main", "properties": [
        {"name": "flag", "kind": "boolean", "value": true},
        {"name": "amount", "kind": "number", "value": 0.5},
        {"name": "page", "kind": "enum", "enum": "Page", "value": "b"},
        {"name": "title", "kind": "string", "value": "t"},
        {"name": "tint", "kind": "color", "value": "#ff0000"},
        {"name": "go", "kind": "trigger"},
        {"name": "inner", "kind": "viewModel", "viewModel": "Inner"}]},
       {"name": "Inner", "properties": [{"name": "depth", "kind": "number", "value": 3}]})",
    "", R"("enums": [{"name": "Page", "values": ["a", "b", "c"]}], )");

// Callbacks are plain functions: they record into these.
struct Seen
{
    // Shared by all tests of the fixture; the order of the entries is the order of the calls.
    std::vector<std::string> calls;
} seen;

void OnBool(PropertyInstance& p, bool v)
{
    seen.calls.push_back(p.Name() + "=" + (v ? "true" : "false"));
}
void OnNumber(PropertyInstance& p, float v)
{
    // NaN gets a fixed spelling because the text std::to_string gives it can vary by platform.
    // Other values get six decimals, so 2 is recorded as 2.000000.
    seen.calls.push_back(p.Name() + "=" + (std::isnan(v) ? "nan" : std::to_string(v)));
}
// Serves three kinds, because enum indexes, colours and trigger counts all arrive as a 32-bit
// unsigned number. A colour is therefore recorded in decimal: 0x80000000 reads 2147483648.
void OnIndex(PropertyInstance& p, std::uint32_t v)
{
    seen.calls.push_back(p.Name() + "=" + std::to_string(v));
}
void OnString(PropertyInstance& p, const std::string& v)
{
    seen.calls.push_back(p.Name() + "=" + v);
}

class ViewModelTest : public ::testing::Test
{
protected:
    // Each test gets a new fixture and view model, but the record is global, and leftovers would
    // break the exact comparisons.
    void SetUp() override { seen.calls.clear(); }
    VuiTest::Running running{VuiTest::Import(Model)};
    PropertyInstance& P(const std::string& path) { return running.Property(path); }
};

TEST_F(ViewModelTest, KindsIdsAndStartingValues)
{
    // Pins the numbers behind the kinds, so renumbering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(P("flag").Kind()), 449);
    EXPECT_EQ(static_cast<int>(P("amount").Kind()), 442);
    EXPECT_EQ(static_cast<int>(P("page").Kind()), 432);
    EXPECT_EQ(static_cast<int>(P("title").Kind()), 433);
    EXPECT_EQ(static_cast<int>(P("go").Kind()), 501);
    EXPECT_EQ(static_cast<int>(P("inner").Kind()), 444);
    EXPECT_EQ(static_cast<int>(P("tint").Kind()), 426);
    // An id is the position within the property's own view model: go is sixth in Main, so 5, and
    // depth starts again at 0 in Inner.
    EXPECT_EQ(P("go").Id(), 5u);
    EXPECT_EQ(P("inner/depth").Id(), 0u);
    EXPECT_TRUE(P("flag").GetBool());
    EXPECT_EQ(P("amount").GetNumber(), 0.5f);
    EXPECT_EQ(P("page").GetEnumIndex(), 1u);
    EXPECT_EQ(P("page").Enum()->values[1], "b");
    EXPECT_EQ(P("title").GetString(), "t");
    EXPECT_EQ(P("tint").GetColor(), 0xFFFF0000u);
    EXPECT_EQ(P("inner/depth").GetNumber(), 3.0f);
    // The lookup gives null for an unknown name, and also for a path that steps through a property
    // holding no view model.
    EXPECT_EQ(running.viewModel->FindPath("inner/nope"), nullptr);
    EXPECT_EQ(running.viewModel->FindPath("amount/depth"), nullptr);
    EXPECT_EQ(running.viewModel->FindPath(""), nullptr);
    // Readers of another kind give the zero value.
    EXPECT_EQ(P("flag").GetNumber(), 0.0f);
    EXPECT_EQ(P("title").GetEnumIndex(), 0u);
}

TEST_F(ViewModelTest, WritesNotifyOnlyWhenTheValueChanges)
{
    ASSERT_TRUE(P("flag").SetCallback(&OnBool));
    ASSERT_TRUE(P("amount").SetCallback(&OnNumber));
    ASSERT_TRUE(P("page").SetCallback(&OnIndex));
    ASSERT_TRUE(P("title").SetCallback(&OnString));
    ASSERT_TRUE(P("tint").SetCallback(&OnIndex));
    ASSERT_TRUE(P("go").SetCallback(&OnIndex));

    // True means the write was accepted, not that it changed anything; only the record tells the
    // two apart.
    EXPECT_TRUE(P("flag").SetBool(true));  // unchanged: no call
    EXPECT_TRUE(P("flag").SetBool(false));
    EXPECT_TRUE(P("amount").SetNumber(0.5f));
    EXPECT_TRUE(P("amount").SetNumber(2.0f));
    EXPECT_TRUE(P("page").SetEnumIndex(1));
    EXPECT_TRUE(P("page").SetEnumIndex(2));
    // Page has three values, so 2 is the last index, and the refused write leaves it in place.
    EXPECT_FALSE(P("page").SetEnumIndex(3));  // names no value: refused, nothing called
    EXPECT_EQ(P("page").GetEnumIndex(), 2u);
    EXPECT_TRUE(P("title").SetString("t"));
    EXPECT_TRUE(P("title").SetString("u"));
    EXPECT_TRUE(P("tint").SetColor(0xFFFF0000u));
    EXPECT_TRUE(P("tint").SetColor(0x80000000u));
    EXPECT_TRUE(P("go").FireTrigger());  // always notifies, with the new count
    EXPECT_TRUE(P("go").FireTrigger());
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"flag=false", "amount=2.000000", "page=2", "title=u",
                                                    "tint=2147483648", "go=1", "go=2"}));

    // Writes of another kind are refused and change nothing.
    EXPECT_FALSE(P("flag").SetNumber(1.0f));
    EXPECT_FALSE(P("amount").SetString("x"));
    EXPECT_FALSE(P("title").FireTrigger());
    EXPECT_FALSE(P("inner").SetBool(true));
    EXPECT_EQ(seen.calls.size(), 7u);
}

TEST_F(ViewModelTest, ANaNAlwaysNotifies)
{
    ASSERT_TRUE(P("amount").SetCallback(&OnNumber));
    P("amount").SetNumber(NAN);
    P("amount").SetNumber(NAN);  // NaN never compares equal, not even to NaN
    P("amount").SetNumber(1.0f);
    P("amount").SetNumber(1.0f);
    // Four writes, three calls: 1.0 after NaN is a change, the second 1.0 is not.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"amount=nan", "amount=nan", "amount=1.000000"}));
}

TEST_F(ViewModelTest, OneCallbackPerPropertyReplacedByTheNextAndCheckedAgainstTheKind)
{
    EXPECT_FALSE(P("flag").SetCallback(&OnNumber));  // a number callback does not fit a boolean
    EXPECT_FALSE(P("title").SetCallback(&OnIndex));
    EXPECT_FALSE(P("inner").SetCallback(&OnBool));
    ASSERT_TRUE(P("amount").SetCallback(&OnNumber));
    ASSERT_TRUE(P("amount").SetCallback([](PropertyInstance&, float) { seen.calls.push_back("second"); }));
    P("amount").SetNumber(7.0f);
    // The cast selects the number overload, since a bare nullptr names no kind. The write of 8
    // below then leaves no entry.
    EXPECT_TRUE(P("amount").SetCallback(static_cast<PropertyInstance::NumberCallback>(nullptr)));  // clears
    P("amount").SetNumber(8.0f);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"second"}));
}

TEST_F(ViewModelTest, ACallbackMayWriteItsOwnAndOtherPropertiesAgain)
{
    // Snap values below 0.1 up to 0.1, the way an options slider does; the write re-enters the callback.
    ASSERT_TRUE(P("amount").SetCallback(
        [](PropertyInstance& p, float v)
        {
            // Recorded before the nested writes, so the outer call comes first in the list.
            seen.calls.push_back("amount=" + std::to_string(v));
            // This condition ends the recursion: the nested call gets 0.1, which is not below 0.1,
            // and writes nothing.
            if (v < 0.1f)
            {
                p.SetNumber(0.1f);
                p.Owner().FindProperty("title")->SetString("snapped");
            }
        }));
    ASSERT_TRUE(P("title").SetCallback(&OnString));
    P("amount").SetNumber(0.05f);
    // The nested write must outlast the outer one: 0.05 may not be stored again once the callback
    // returns.
    EXPECT_EQ(P("amount").GetNumber(), 0.1f);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"amount=0.050000", "amount=0.100000", "title=snapped"}));
}
}  // namespace
