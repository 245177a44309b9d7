/*
 * Pins down how script values are created, copied, moved, written to bytes and read back, and how
 * the registry orders and finds their types. Most tests build a value by type name, change it
 * through As, then compare what Serialize or LoadBytes makes of it, including forms that are too
 * short, too long or inconsistent. The registry is shared by the whole process and some tests add
 * to it, so order checks look only at the leading entries and accept a larger count. Expected
 * bytes are written for a little-endian machine with 8-byte pointers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScriptTestNodes.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptGraphSchema.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/ScriptValue.h"
#include "engine/script/ScriptValueTypes.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

class ScriptValueTest : public ::testing::Test
{
protected:
    // Runs before each test, so any test can run alone or in any order; only the first call in the
    // process registers anything.
    void SetUp() override { ScriptTest::RegisterTypes(); }

    // Goes from the registered name to the record and builds the value from that record's type.
    // The name must already be registered, since the record is dereferenced.
    static ScriptValue Make(std::string_view typeName)
    {
        const ScriptTypeInfo* record = ScriptTypeRegistry::Get().FindTypeByName(typeName);
        EXPECT_NE(record, nullptr) << typeName;
        return ScriptValue(record->type);
    }
    static Bytes Serialize(const ScriptValue& value)
    {
        // Twenty bytes is more than the largest fixed-size form tested, the 16 of Vector4, so a
        // serializer that only wrote over the front would leave the wrong size.
        Bytes bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};  // stale contents must not survive
        value.GetType()->Serialize(value.GetStorage(), bytes);
        return bytes;
    }
};

// Copies the object's memory as it stands, in the machine's byte order, so T must be trivially
// copyable.
template <typename T>
Bytes BytesOf(const T& value)
{
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

TEST_F(ScriptValueTest, NullIsBuiltInAndAnyIsReachableByNameOnly)
{
    ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    // Two records stand for the null-pointer type. A lookup by type index gives "Null", while the
    // display table gives "Any" for the same index.
    const ScriptTypeInfo& null = registry.FindType(typeid(std::nullptr_t));
    EXPECT_EQ(null.name, "Null");
    EXPECT_FALSE(null.IsConcrete());
    EXPECT_EQ(registry.GetTypeAt(0).name, "Null");
    const ScriptTypeInfo* any = registry.FindTypeByName("Any");
    ASSERT_NE(any, nullptr);
    EXPECT_NE(any, &null);
    EXPECT_FALSE(any->IsConcrete());
    // "Null" has no display record; "Any" is the first one and owns the null-pointer type's entry.
    EXPECT_EQ(registry.FindPinTypeByName("Null"), nullptr);
    EXPECT_EQ(registry.GetPinTypeAt(0).name, "Any");
    EXPECT_EQ(registry.FindPinType(typeid(std::nullptr_t))->name, "Any");
    EXPECT_EQ(registry.FindTypeByName("No Such Type"), nullptr);
}

// Compares by position, so the order of the table is part of the check. It has 14 rows against the
// 18 names in RecordsInRegistrationOrder, because "Null" and the three INTERNAL names have no
// display record.
TEST_F(ScriptValueTest, RegistrationOrderColoursAndFlagsOfTheValueTypes)
{
    struct Expected
    {
        const char* name;
        std::array<float, 4> colour;
        bool flag;
        bool hasInspector;
    };
    const Expected table[] = {
        {"Any", {32, 32, 32, 255}, true, false},           {"Latent Handle", {0, 64, 245, 255}, false, false},
        {"CustomEventPtr", {255, 0, 0, 255}, true, false}, {"Float", {156, 246, 60, 255}, false, true},
        {"Void", {50, 50, 255, 255}, true, false},         {"Integer", {0, 246, 140, 255}, false, true},
        {"Float List", {0, 246, 140, 255}, false, false},  {"Boolean", {255, 48, 0, 255}, false, true},
        {"Vector2", {250, 200, 35, 255}, false, true},     {"Vector3", {250, 200, 35, 255}, false, true},
        {"Vector4", {250, 200, 35, 255}, false, true},     {"Curve float", {250, 200, 35, 255}, false, false},
        {"Actor", {50, 155, 155, 255}, false, false},      {"String", {250, 0, 208, 255}, false, true},
    };
    ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    // Has to be an ASSERT, because the loop below would otherwise index past the end of a shorter
    // registry.
    ASSERT_GE(registry.GetPinTypeCount(), std::size(table));  // tests may add types after these
    for (std::size_t i = 0; i < std::size(table); ++i)
    {
        const ScriptPinTypeInfo& pin = registry.GetPinTypeAt(i);
        EXPECT_EQ(pin.name, table[i].name);
        EXPECT_EQ(pin.colour, table[i].colour) << pin.name;
        EXPECT_EQ(pin.flag, table[i].flag) << pin.name;
        EXPECT_EQ(pin.Inspect != nullptr, table[i].hasInspector) << pin.name;
    }
    // Three packed floats. The byte forms below rely on this size, so padding would break them.
    EXPECT_EQ(registry.FindType(typeid(ScriptTypes::Vector3)).size, 12u);
    EXPECT_EQ(registry.FindType(typeid(ScriptTypes::Integer)).alignment, 4);
}

// Unlike the display table, this list includes the internal node types, which sit between
// "CustomEventPtr" and "Float".
TEST_F(ScriptValueTest, RecordsInRegistrationOrder)
{
    const char* const expected[] = {"Null",
                                    "Any",
                                    "Latent Handle",
                                    "CustomEventPtr",
                                    "INTERNAL_CustomEvent",
                                    "INTERNAL_GenericGetVariable",
                                    "INTERNAL_GenericSetVariable",
                                    "Float",
                                    "Void",
                                    "Integer",
                                    "Float List",
                                    "Boolean",
                                    "Vector2",
                                    "Vector3",
                                    "Vector4",
                                    "Curve float",
                                    "Actor",
                                    "String"};
    ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    ASSERT_GE(registry.GetTypeCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(registry.GetTypeAt(i).name, expected[i]) << i;
    }
}

// Type lookup and name lookup each keep their first entry, independently of one another. The
// second call finds its type taken but its name free, so "Twice Second" still leads to the struct;
// the third finds its name taken, so "Twice First" does not become int.
TEST_F(ScriptValueTest, FirstRegistrationKeepsTypeAndName)
{
    ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    // Taken at run time because earlier tests may have added records. The three added here stay
    // for the rest of the process.
    const std::size_t before = registry.GetTypeCount();
    struct Twice
    {
        int value = 0;
    };
    registry.RegisterType<Twice>("Twice First", {1, 2, 3, 4}, false);
    registry.RegisterType<Twice>("Twice Second", {1, 2, 3, 4}, false);
    registry.RegisterType<int>("Twice First", {1, 2, 3, 4}, false);  // name taken: kept by the first
    EXPECT_EQ(registry.GetTypeCount(), before + 3);                  // records are appended all the same
    EXPECT_EQ(registry.FindType(typeid(Twice)).name, "Twice First");
    EXPECT_EQ(registry.FindTypeByName("Twice Second")->type, std::type_index(typeid(Twice)));
    EXPECT_EQ(registry.FindTypeByName("Twice First")->type, std::type_index(typeid(Twice)));
}

TEST_F(ScriptValueTest, NodeTypesShareTheNameSpaceAndJoinTheSchema)
{
    ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    const ScriptTypeInfo* step = registry.FindTypeByName("Test_Step");
    ASSERT_NE(step, nullptr);
    // A node record carries no copy function, unlike a type whose values can be copied.
    EXPECT_EQ(step->Copy, nullptr);
    EXPECT_TRUE(registry.IsInSchema(typeid(ScriptGraphSchema), typeid(ScriptTest::StepNode)));
    EXPECT_EQ(registry.FindType(typeid(ScriptGraphCustomEvent)).name, "INTERNAL_CustomEvent");
    // A node name never resolves as a value type.
    EXPECT_EQ(registry.FindValueTypeByName("Test_Step"), nullptr);
    EXPECT_EQ(registry.FindValueTypeByName("Float")->name, "Float");
}

// The exact text is part of the check. The standard does not fix the message of unordered_map::at,
// so the wording must hold whichever library is in use.
TEST_F(ScriptValueTest, UnregisteredTypeIsAnOutOfRangeError)
{
    struct Never
    {
    };
    try
    {
        ScriptValue value(typeid(Never));
        FAIL() << "expected a throw";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

TEST_F(ScriptValueTest, DefaultValueIsNullAndNeverCopiesOrLoads)
{
    ScriptValue null;
    EXPECT_EQ(null.GetType()->name, "Null");
    ScriptValue other;
    // Both values have the same record, yet the copy is refused: null is the exception to the rule
    // tested in CopyToNeedsTheSameRecord.
    EXPECT_FALSE(null.CopyTo(other));
    // Eight non-zero bytes would fill a whole pointer, so a load that wrote them would show in the
    // last check.
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
    null.LoadBytes(bytes);
    EXPECT_EQ(*static_cast<std::nullptr_t*>(null.GetStorage()), nullptr);
}

TEST_F(ScriptValueTest, CopyToNeedsTheSameRecord)
{
    ScriptValue a = Make("Float");
    ScriptValue b = Make("Float");
    ScriptValue i = Make("Integer");
    *a.As<float>() = 2.5f;
    *i.As<std::int32_t>() = 7;
    EXPECT_TRUE(a.CopyTo(b));
    EXPECT_EQ(*b.As<float>(), 2.5f);
    // A refused copy must also leave the target alone, which is why the integer is checked for its
    // old 7.
    EXPECT_FALSE(a.CopyTo(i));
    EXPECT_EQ(*i.As<std::int32_t>(), 7);

    // The text is long enough to live on the heap. A bytewise copy would leave both strings owning
    // one buffer, which would then be freed twice.
    ScriptValue s = Make("String");
    ScriptValue t = Make("String");
    *s.As<std::string>() = "copied text that is longer than the small buffer";
    EXPECT_TRUE(s.CopyTo(t));
    EXPECT_EQ(*t.As<std::string>(), *s.As<std::string>());
}

TEST_F(ScriptValueTest, MoveAndSwap)
{
    ScriptValue a = Make("Float");
    *a.As<float>() = 1.5f;
    ScriptValue moved(std::move(a));
    // The move hands over type and storage together, so the source keeps neither and owns nothing
    // to destroy.
    EXPECT_EQ(a.GetType(), nullptr);     // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(a.GetStorage(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(*moved.As<float>(), 1.5f);

    ScriptValue text = Make("String");
    *text.As<std::string>() = "x";
    // Swap exchanges the types along with the storage: the float value becomes the string and the
    // reverse.
    moved.Swap(text);
    EXPECT_EQ(*moved.As<std::string>(), "x");
    EXPECT_EQ(*text.As<float>(), 1.5f);
}

// Every value type: its default's byte form, and that the form reads back to the same value.
TEST_F(ScriptValueTest, EveryTypeRoundTripsThroughItsByteForm)
{
    ScriptValue f = Make("Float");
    *f.As<float>() = -3.25f;
    ScriptValue i = Make("Integer");
    *i.As<std::int32_t>() = -123456;
    ScriptValue b = Make("Boolean");
    *b.As<bool>() = true;
    ScriptValue h = Make("Latent Handle");
    h.As<ScriptGraphLantentHandle>()->handle = 77;
    ScriptValue v2 = Make("Vector2");
    *v2.As<ScriptTypes::Vector2>() = {1.0f, -2.0f};
    ScriptValue v3 = Make("Vector3");
    *v3.As<ScriptTypes::Vector3>() = {1.0f, 2.0f, 3.0f};
    ScriptValue v4 = Make("Vector4");
    *v4.As<ScriptTypes::Vector4>() = {1.0f, 2.0f, 3.0f, 4.0f};
    // The explicit length of 3 keeps the embedded zero, so a form that stopped at a terminator
    // would come back as one byte.
    ScriptValue s = Make("String");
    *s.As<std::string>() = std::string("a\0b", 3);
    ScriptValue list = Make("Float List");
    *list.As<ScriptTypes::FloatList>() = {0.5f, 1.5f, -2.0f};
    ScriptValue curve = Make("Curve float");
    curve.As<ScriptTypes::CurveFloat>()->AddKey(0.0f, 1.0f);
    curve.As<ScriptTypes::CurveFloat>()->AddKey(0.5f, 3.0f);

    struct Case
    {
        ScriptValue* value;
        std::size_t size;
    };
    // A string is stored without length or terminator, hence 3. The list is a 4-byte count plus 3
    // floats, 4 + 12 = 16. The curve is a 12-byte header of version, scale and count, plus 8 bytes
    // for each of its 2 keys, 28 in all.
    const Case cases[] = {{&f, 4},   {&i, 4},   {&b, 1}, {&h, 4},     {&v2, 8},
                          {&v3, 12}, {&v4, 16}, {&s, 3}, {&list, 16}, {&curve, 12 + 2 * 8}};
    for (const Case& c : cases)
    {
        const Bytes bytes = Serialize(*c.value);
        EXPECT_EQ(bytes.size(), c.size) << c.value->GetType()->name;
        ScriptValue back(c.value->GetType()->type);
        back.LoadBytes(bytes);
        // Comparing the bytes written again lets one loop serve every type, with no typed
        // comparison for each.
        EXPECT_EQ(Serialize(back), bytes) << c.value->GetType()->name;
    }
    // A round trip alone would pass if writing and reading shared the same mistake, so a few forms
    // are also compared with known bytes.
    EXPECT_EQ(Serialize(f), BytesOf(-3.25f));
    EXPECT_EQ(Serialize(b), Bytes{1});
    EXPECT_EQ(Serialize(s), (Bytes{'a', 0, 'b'}));
}

TEST_F(ScriptValueTest, DefaultsSerialiseToTheirDocumentedForms)
{
    EXPECT_EQ(Serialize(Make("Vector3")), Bytes(12, 0));
    EXPECT_EQ(Serialize(Make("String")), Bytes{});
    // Version 1, then 0x47C35000, which is the float 100000 and the curve's own scale, then a key
    // count of 0.
    EXPECT_EQ(Serialize(Make("Curve float")), (Bytes{1, 0, 0, 0, 0x00, 0x50, 0xC3, 0x47, 0, 0, 0, 0}));
    // The three reference types write a null pointer as 8 zero bytes, while the empty list below
    // writes only its 4-byte count.
    EXPECT_EQ(Serialize(Make("Actor")), Bytes(8, 0));
    EXPECT_EQ(Serialize(Make("Void")), Bytes(8, 0));
    EXPECT_EQ(Serialize(Make("CustomEventPtr")), Bytes(8, 0));
    EXPECT_EQ(Serialize(Make("Float List")), Bytes(4, 0));
}

// Short forms replace the leading bytes; long forms zero the value; empty forms change nothing.
TEST_F(ScriptValueTest, FixedSizeFormsOfTheWrongLength)
{
    ScriptValue f = Make("Float");
    f.LoadBytes(Bytes{0x00, 0x00, 0x80, 0x3F});
    EXPECT_EQ(*f.As<float>(), 1.0f);
    // The first four bytes still spell 1.0, but the fifth makes the form too long, so the value
    // becomes 0 instead of being cut to fit.
    f.LoadBytes(Bytes{0x00, 0x00, 0x80, 0x3F, 0x00});
    EXPECT_EQ(*f.As<float>(), 0.0f);

    ScriptValue i = Make("Integer");
    i.LoadBytes(Bytes{0x05});
    EXPECT_EQ(*i.As<std::int32_t>(), 5);
    *i.As<std::int32_t>() = 256;
    // 256 is 0x00000100. The single byte replaces only the lowest one, giving 0x00000105, which is
    // 261.
    i.LoadBytes(Bytes{0x05});
    EXPECT_EQ(*i.As<std::int32_t>(), 261);
    i.LoadBytes(Bytes{});
    EXPECT_EQ(*i.As<std::int32_t>(), 261);

    ScriptValue v = Make("Vector3");
    *v.As<ScriptTypes::Vector3>() = {9.0f, 9.0f, 9.0f};
    Bytes xy = BytesOf(1.0f);
    const Bytes y = BytesOf(2.0f);
    xy.insert(xy.end(), y.begin(), y.end());
    // Eight of the twelve bytes are given, so x and y change and z keeps its 9.
    v.LoadBytes(xy);
    EXPECT_EQ(*v.As<ScriptTypes::Vector3>(), (ScriptTypes::Vector3{1.0f, 2.0f, 9.0f}));
    // One byte too many, so all three components are zeroed.
    v.LoadBytes(Bytes(13, 0x41));
    EXPECT_EQ(*v.As<ScriptTypes::Vector3>(), (ScriptTypes::Vector3{}));

    ScriptValue h = Make("Latent Handle");
    h.LoadBytes(Bytes{1, 0, 0, 0, 0});
    EXPECT_EQ(h.As<ScriptGraphLantentHandle>()->handle, 0u);
}

TEST_F(ScriptValueTest, BooleanFormsNeverMakeAnInvalidBool)
{
    struct Case
    {
        Bytes bytes;
        bool start;
        bool expected;
    };
    // Any non-zero byte counts as true: copying the 5 straight into a bool would give it an
    // invalid representation. The two-byte form is too long and reads as false although it starts
    // with 1, and the empty form keeps the starting value.
    const Case cases[] = {
        {{1}, false, true}, {{0}, true, false}, {{5}, false, true}, {{1, 0}, true, false}, {{}, true, true}};
    for (const Case& c : cases)
    {
        ScriptValue b = Make("Boolean");
        *b.As<bool>() = c.start;
        b.LoadBytes(c.bytes);
        EXPECT_EQ(*b.As<bool>(), c.expected) << c.bytes.size();
    }
}

// Stored references name nothing in this process: whatever the bytes, the value reads as null.
TEST_F(ScriptValueTest, StoredReferencesAlwaysReadAsNull)
{
    const Bytes address = BytesOf(std::uint64_t{0x00007fffdeadbeefULL});
    for (const char* name : {"Actor", "Void", "CustomEventPtr"})
    {
        // Covers a full pointer, a short form, a long form and no bytes at all. Unlike the
        // fixed-size types, a short or empty form does not keep any of the old value here.
        for (const Bytes& bytes : {address, Bytes{1, 2, 3, 4}, Bytes(9, 0x11), Bytes{}})
        {
            ScriptValue value = Make(name);
            *static_cast<void**>(value.GetStorage()) = &value;  // a live reference is dropped as well
            value.LoadBytes(bytes);
            EXPECT_EQ(*static_cast<void**>(value.GetStorage()), nullptr) << name << " " << bytes.size();
        }
    }
}

TEST_F(ScriptValueTest, StringTakesTheRangeExactly)
{
    ScriptValue s = Make("String");
    s.LoadBytes(Bytes{'a', 'b', 'c'});
    EXPECT_EQ(*s.As<std::string>(), "abc");
    // An empty form is a valid empty string and clears the old text, whereas a fixed-size value
    // would stay unchanged.
    s.LoadBytes(Bytes{});
    EXPECT_EQ(*s.As<std::string>(), "");
    const Bytes big(100000, 'z');
    s.LoadBytes(big);
    EXPECT_EQ(s.As<std::string>()->size(), big.size());
}

// A list form that does not match its count leaves an empty list; the list object is never overwritten.
TEST_F(ScriptValueTest, FloatListFormIsCheckedAgainstItsCount)
{
    ScriptValue list = Make("Float List");
    *list.As<ScriptTypes::FloatList>() = {1.0f, 2.0f};
    // The valid form, a count of 3 followed by exactly three floats.
    Bytes bytes = BytesOf(std::uint32_t{3});
    for (float x : {4.0f, 5.0f, 6.0f})
    {
        const Bytes element = BytesOf(x);
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    list.LoadBytes(bytes);
    EXPECT_EQ(*list.As<ScriptTypes::FloatList>(), (ScriptTypes::FloatList{4.0f, 5.0f, 6.0f}));

    // In turn: a huge count with only 20 bytes after it, a count of 3 with 2 bytes after it, a
    // bare count of 0xFFFFFFFF, and less than a count. For the third, 4 + 4 * 0xFFFFFFFF wraps to
    // 0 in 32 bits, so a size check done in that width would not see the mismatch.
    const Bytes bad[] = {Bytes(24, 0xFF), Bytes{3, 0, 0, 0, 1, 2}, BytesOf(std::uint32_t{0xFFFFFFFF}),
                         Bytes{1}};
    for (const Bytes& form : bad)
    {
        *list.As<ScriptTypes::FloatList>() = {1.0f};
        list.LoadBytes(form);
        EXPECT_TRUE(list.As<ScriptTypes::FloatList>()->empty()) << form.size();
    }
    // The list stays a working container after every refused form.
    list.As<ScriptTypes::FloatList>()->push_back(1.0f);
    // A size of 1 after the copy also shows that the last refused form left no element behind.
    ScriptValue copy = Make("Float List");
    EXPECT_TRUE(list.CopyTo(copy));
    EXPECT_EQ(copy.As<ScriptTypes::FloatList>()->size(), 1u);
}

// The zero-count form into a list that never held an element: there is no storage to copy into, and the
// sanitizer build catches a copy to its null data pointer.
TEST_F(ScriptValueTest, EmptyFloatListFormReadsIntoAFreshList)
{
    ScriptValue list = Make("Float List");
    // Guards the purpose of the test: if a fresh list had a non-null data pointer, the load below
    // would no longer reach the null case.
    ASSERT_EQ(list.As<ScriptTypes::FloatList>()->data(), nullptr);
    list.LoadBytes(BytesOf(std::uint32_t{0}));
    EXPECT_TRUE(list.As<ScriptTypes::FloatList>()->empty());
}

// Builds a stored curve: version, scale and count, then a position and value for each key. The
// count is a separate argument rather than keys.size(), so tests can make it disagree with the
// keys that follow.
Bytes CurveForm(std::uint32_t version, float scale, std::uint32_t count,
                std::initializer_list<std::pair<std::uint32_t, float>> keys)
{
    Bytes bytes = BytesOf(version);
    for (const Bytes& part : {BytesOf(scale), BytesOf(count)})
    {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    for (const auto& [position, value] : keys)
    {
        for (const Bytes& part : {BytesOf(position), BytesOf(value)})
        {
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
    }
    return bytes;
}

TEST_F(ScriptValueTest, CurveFormsAreRequantisedToTheCurvesOwnScale)
{
    ScriptValue value = Make("Curve float");
    // The reference is used across all the loads below, so the test relies on LoadBytes filling
    // the existing curve object in place.
    auto& curve = *value.As<ScriptTypes::CurveFloat>();

    value.LoadBytes(CurveForm(1, 1000.0f, 1, {{500, 2.0f}}));
    ASSERT_EQ(curve.keys.size(), 1u);
    // Position 500 on a scale of 1000 is halfway, and halfway on the curve's own scale of 100000
    // is 50000. The stored scale is used for the conversion only and is not taken over.
    EXPECT_EQ(curve.keys[0].position, 50000u);
    EXPECT_EQ(curve.keys[0].value, 2.0f);
    EXPECT_EQ(curve.scale, 100000.0f);

    // Version 2 or a short header: no keys, also when there were keys before.
    value.LoadBytes(CurveForm(2, 1000.0f, 1, {{500, 2.0f}}));
    EXPECT_TRUE(curve.keys.empty());
    // Gives the curve a key again, so the next check proves that a refused form clears it.
    curve.AddKey(0.5f, 1.0f);
    // Version 1 and the scale 1000, but the data ends before the count.
    value.LoadBytes(Bytes{1, 0, 0, 0, 0, 0, 0x7A, 0x44});
    EXPECT_TRUE(curve.keys.empty());

    // A count larger than the data: the keys that are there.
    value.LoadBytes(CurveForm(1, 100.0f, 3, {{10, 1.0f}, {20, 2.0f}}));
    EXPECT_EQ(curve.keys.size(), 2u);
    // A key cut off by the end of the data is dropped.
    Bytes cut = CurveForm(1, 100.0f, 2, {{10, 1.0f}, {20, 2.0f}});
    // Leaves 26 bytes: the 12-byte header, one whole key and 6 of the 8 bytes of the second.
    cut.resize(cut.size() - 2);
    value.LoadBytes(cut);
    EXPECT_EQ(curve.keys.size(), 1u);

    // Scale 0: every key lands at position 0 and the last one read wins.
    value.LoadBytes(CurveForm(1, 0.0f, 3, {{10, 1.0f}, {20, 2.0f}, {30, 3.0f}}));
    // Two keys cannot share a position, so the three collapse into one, and the division by a zero
    // scale must not reach the stored position.
    ASSERT_EQ(curve.keys.size(), 1u);
    EXPECT_EQ(curve.keys[0].position, 0u);
    EXPECT_EQ(curve.keys[0].value, 3.0f);

    // Keys past the stored scale are pinned to the end of the curve.
    value.LoadBytes(CurveForm(1, 100.0f, 2, {{50, 1.0f}, {400, 9.0f}}));
    ASSERT_EQ(curve.keys.size(), 2u);
    // 400 on a scale of 100 would land at 400000, beyond the curve's end at 100000. The key is
    // kept with its value and only its position is limited.
    EXPECT_EQ(curve.keys[1].position, 100000u);
    EXPECT_EQ(curve.keys[1].value, 9.0f);
}
}  // namespace
