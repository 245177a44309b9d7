/*
 * Feeds HLSL text to CbufferDefaultParser::Parse and checks the initial values it reports for
 * constant buffer members, compared as raw bytes. Small helpers build the expected bytes from
 * floats, 32-bit integers or a repeated value. The tests cover the accepted forms of types,
 * literals and array sizes, then what lies outside the buffers, the refused declarations with
 * their messages, and the limit of 4096 constants per buffer. On success the results are in the
 * vector of defaults, on failure the reason is in the error string.
 */
#include "platform/gpu/shader/CbufferDefaultParser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Kiv::GpuShader
{
namespace
{

// Copies the floats bit for bit, 4 bytes each, so a comparison is exact and allows no rounding
// difference. An initializer_list is contiguous, which makes the single memcpy valid.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Serves int, uint and bool members alike, since only the 32-bit pattern counts: -1 stands for
// 0xFFFFFFFF and 1 for true.
std::vector<uint8_t> Words(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Appends the value the given number of times, for members where one initial value fills every
// element.
std::vector<uint8_t> Repeated(const std::vector<uint8_t>& value, size_t times)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < times; ++i)
    {
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    return bytes;
}

TEST(CbufferDefaultParser, ReadsTheInitialValuesOfEveryForm)
{
    // One declaration, the member to look up in the result and the bytes expected for it.
    struct Case
    {
        const char* declaration;
        // Named separately because a declaration can hold several declarators: "float A = 1, B =
        // 2;" is checked for B.
        const char* variable;
        std::vector<uint8_t> bytes;
    };
    // The array sizes work out as in C: (1 << 2) * 2 - 10 / 2 + 7 % 3 is 8 - 5 + 1 = 4, (0xF & 6)
    // | 1 is 7, and octal 010 is 8. The lowest int is written -2147483647 - 1 because 2147483648
    // doesn't fit an int in C++ either. The last two entries fill a buffer exactly: 4096 float4,
    // and 1024 matrices of 4 constants each.
    const Case cases[] = {
        {"float Roughness = 0.5;", "Roughness", Floats({0.5f})},
        {"float Scale = 2;", "Scale", Floats({2.0f})},
        {"float Small = 1e-3f;", "Small", Floats({1e-3f})},
        {"float Negative = -1.5;", "Negative", Floats({-1.5f})},
        {"float4 Tint = {1, 0.5, 0.25, 1};", "Tint", Floats({1, 0.5f, 0.25f, 1})},
        {"float3 Axis = float3(0, -1, 0);", "Axis", Floats({0, -1, 0})},
        {"float3 Splat = 0.25;", "Splat", Floats({0.25f, 0.25f, 0.25f})},
        {"float2x2 Rotation = {1, 0, 0, 1};", "Rotation", Floats({1, 0, 0, 1})},
        {"int Count = -3;", "Count", Words({-3})},
        {"int2 Pair = int2(-1, 2);", "Pair", Words({-1, 2})},
        {"uint Flags = 0x10u;", "Flags", Words({16})},
        {"int Highest = 2147483647;", "Highest", Words({2147483647})},
        {"int Lowest = -2147483648;", "Lowest", Words({-2147483647 - 1})},
        {"uint All = 0xFFFFFFFF;", "All", Words({-1})},
        {"uint Wrapped = -1;", "Wrapped", Words({-1})},
        {"dword Mask = 7;", "Mask", Words({7})},
        {"bool Enabled = true;", "Enabled", Words({1})},
        {"row_major float2x2 M = {1, 2, 3, 4};", "M", Floats({1, 2, 3, 4})},
        {"float A = 1, B = 2;", "B", Floats({2})},
        {"float NoPack : packoffset(c0) = 3;", "NoPack", Floats({3})},
        // An integer in hexadecimal is its 32-bit pattern, as HLSL reads it.
        {"int LowestHex = 0x80000000;", "LowestHex", Words({-2147483647 - 1})},
        {"int AllOnesHex = 0xFFFFFFFF;", "AllOnesHex", Words({-1})},
        {"int NegatedHex = -0x80000000;", "NegatedHex", Words({-2147483647 - 1})},
        {"uint UpperHex = 0XFFu;", "UpperHex", Words({255})},
        {"float FloatHex = 0x1F;", "FloatHex", Floats({31})},
        // Annotations are not initial values.
        {"float4 Noted <string UIName = \"a > b\"; float UIMin = 0;> = {1, 2, 3, 4};", "Noted",
         Floats({1, 2, 3, 4})},
        {"float Array[2] <int Step = 1;> = {5, 6};", "Array", Floats({5, 6})},
        // Each declarator has its own name and size.
        {"float First[3], Second = 7;", "Second", Floats({7})},
        {"float Packed : packoffset(c1), Next = 8;", "Next", Floats({8})},
        {"float Grid[2][3] = {1, 2, 3, 4, 5, 6};", "Grid", Floats({1, 2, 3, 4, 5, 6})},
        {"float Sized[0x2] = {1, 2};", "Sized", Floats({1, 2})},
        // A size is any integer constant expression, as a macro leaves it ("#define N (2 + 2)").
        {"float4 Counted[(2 + 2)] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};", "Counted",
         Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"float Computed[(1 << 2) * 2 - 10 / 2 + 7 % 3] = 3;", "Computed", Repeated(Floats({3}), 4)},
        {"float Masked[(0xF & 6) | 1] = 2;", "Masked", Repeated(Floats({2}), 7)},
        {"float Octal[010] = 1;", "Octal", Repeated(Floats({1}), 8)},
        {"float Grid2[2][1 + 1] = {1, 2, 3, 4};", "Grid2", Floats({1, 2, 3, 4})},
        // Template types, and one value filling all their components.
        {"vector<float, 4> Listed = {1, 2, 3, 4};", "Listed", Floats({1, 2, 3, 4})},
        {"vector<float, 4> Broadcast = 1;", "Broadcast", Floats({1, 1, 1, 1})},
        {"vector<int, 2> IntPair = int2(-1, 2);", "IntPair", Words({-1, 2})},
        {"vector<float, 3> Made = vector<float, 3>(1, 2, 3);", "Made", Floats({1, 2, 3})},
        {"vector<float, 1 + 1> SizedPair = 5;", "SizedPair", Floats({5, 5})},
        {"matrix<float, 2, 2> Square = {1, 2, 3, 4};", "Square", Floats({1, 2, 3, 4})},
        {"row_major matrix<float, 2, 3> Wide = 7;", "Wide", Repeated(Floats({7}), 6)},
        {"vector PlainVector = 2;", "PlainVector", Floats({2, 2, 2, 2})},
        {"matrix Full = 1;", "Full", Repeated(Floats({1}), 16)},
        {"vector<float, 2> Arr[2] = {1, 2, 3, 4};", "Arr", Floats({1, 2, 3, 4})},
        // A leading zero makes an integer octal, as in C; in an integer its bit pattern, as in hexadecimal.
        {"int OctalInt = 010;", "OctalInt", Words({8})},
        {"uint OctalUint = 017u;", "OctalUint", Words({15})},
        {"float OctalFloat = 010;", "OctalFloat", Floats({8})},
        {"int OctalAll = 037777777777;", "OctalAll", Words({-1})},
        {"int Zero = 0;", "Zero", Words({0})},
        {"float Decimal = 010.5;", "Decimal", Floats({10.5f})},
        {"float Exponent = 01e1;", "Exponent", Floats({10})},
        // A whole buffer's worth from one value.
        {"float4 Full[4096] = 0.5;", "Full", Repeated(Floats({0.5f}), 4 * 4096)},
        {"float4x4 Matrices[1024] = 2;", "Matrices", Repeated(Floats({2}), 16 * 1024)},
    };
    for (const Case& c : cases)
    {
        // A member without a value follows the tested one, so the parser also has to find its way
        // back to the next declaration.
        const std::string text = std::string("cbuffer MaterialBuffer : register(b3)\n{\n    ") +
                                 c.declaration + "\n    float4 Plain;\n};\n";
        std::vector<CbufferDefault> defaults;
        std::string error;
        ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << c.declaration << ": " << error;
        // Points into defaults, which is left unchanged for the rest of this iteration.
        const CbufferDefault* found = nullptr;
        for (const CbufferDefault& value : defaults)
        {
            EXPECT_EQ(value.cbuffer, "MaterialBuffer");
            // Members without an initial value are not reported at all, not even as zeros.
            EXPECT_NE(value.variable, "Plain");
            if (value.variable == c.variable)
            {
                found = &value;
            }
        }
        // Has to be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << c.declaration;
        EXPECT_EQ(found->bytes, c.bytes) << c.declaration;
    }
}

// Uses the member name X in two buffers, and puts values outside them that must not be picked up:
// a global constant and a local variable.
TEST(CbufferDefaultParser, KeepsBuffersApartAndIgnoresCodeOutsideThem)
{
    const char* text = R"(
#line 1 "a.hlsl"
static const float Outside = 4;
struct S { float4 x; };
cbuffer A : register(b0) { float X = 1; S Nested; float Y; };
float4 f() { float local = 3; return local; }
cbuffer B { float X = 2; }
)";
    std::vector<CbufferDefault> defaults;
    std::string error;
    ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << error;
    // Just the two X members count. Outside and local lie outside the buffers, and Nested and Y
    // have no value.
    ASSERT_EQ(defaults.size(), 2u);
    // The results come in source order. B is found although it has neither a register nor a
    // closing semicolon.
    EXPECT_EQ(defaults[0].cbuffer, "A");
    EXPECT_EQ(defaults[0].bytes, Floats({1}));
    EXPECT_EQ(defaults[1].cbuffer, "B");
    EXPECT_EQ(defaults[1].bytes, Floats({2}));
}

// Each declaration must make the whole parse fail, so a value that can't be represented is not
// dropped silently.
TEST(CbufferDefaultParser, RefusesValuesItCannotRepresentNamingTheMember)
{
    // The integer limits differ by notation: decimal 2147483648 is too big for an int, whereas the
    // hexadecimal 0x80000000 is accepted above as a bit pattern. A uint likewise takes -1 but not
    // -2147483649. Among the sizes, 2 - 3 gives -1, and 4 / 0 and 1 << 64 have no value.
    const char* cases[] = {
        "float Third = 1.0 / 3.0;",
        "float FromName = SomeConstant;",
        "float3 TooFew = {1, 2};",
        "float2 TooMany = float2(1, 2, 3);",
        "MyStruct S = {1};",
        // Integers beyond what the member's type holds.
        "int Big = 2147483648;",
        "int Small = -2147483649;",
        "uint Huge = 4294967296;",
        "uint Negative = -2147483649;",
        "int2 Hex = {0xFFFFFFFFFFFFFFFF, 1};",
        "int Wide = 0x100000000;",
        "uint Exponent = 1e300;",
        "int NoDigits = 0x;",
        "float Unsized[] = {1};",
        "float Empty[0] = {1};",
        "float Named[Count] = {1};",
        "float4 Annotated <string s = \"x\"; = {1, 2, 3, 4};",
        // Sizes that are no positive constant, and template arguments beyond a vector's.
        "float DividedByZero[4 / 0] = 1;",
        "float Negative[2 - 3] = 1;",
        "float Shifted[1 << 64] = 1;",
        "float Unclosed[(2 + 2] = 1;",
        "vector<float, 5> TooWide = 1;",
        "vector<float, 0> Empty = 1;",
        "matrix<float, 2> OneSize = 1;",
        "vector<Colour, 4> NotNumeric = 1;",
        "vector<float4, 2> NotScalar = 1;",
        "vector<float, 4> Short = {1, 2, 3};",
        "matrix<float, 2, 2> Long = {1, 2, 3, 4, 5};",
        // Not an octal digit.
        "int NotOctal = 09;",
    };
    for (const char* declaration : cases)
    {
        const std::string text = std::string("cbuffer MaterialBuffer { ") + declaration + " };";
        std::vector<CbufferDefault> defaults;
        std::string error;
        EXPECT_FALSE(CbufferDefaultParser::Parse(text, &defaults, &error)) << declaration;
        // Checks the start of the message, which names the buffer and announces a member. EXPECT
        // lets the remaining declarations run after a mismatch.
        EXPECT_NE(error.find("cbuffer MaterialBuffer member"), std::string::npos) << error;
    }
}

// Sizes may name the integer static consts of the global scope declared before the buffer, and nothing else.
TEST(CbufferDefaultParser, SizesNameTheStaticConstsDeclaredBefore)
{
    // Count is 3, so Twice is 6, Bits + Count - 1 is 3 + 3 - 1 = 5, and Octal is 8. Local,
    // NotInteger and Table can't serve as sizes here, but declaring them is no error as long as no
    // size uses them.
    const char* text = R"(
static const int Count = 3;
static const uint Twice = Count * 2, Bits = 0x3;
const static int Octal = 010;
struct S { float4 x; };
float4 f() { static const int Local = 9; return 0; }
static const float NotInteger = 2;
static const int Table[2] = {1, 2};
cbuffer B
{
    float a[Count] = {1, 2, 3};
    float b[Twice] = 5;
    float c[Bits + Count - 1] = 1;
    float d[Octal] = 4;
    vector<float, Count> e = 6;
};
)";
    std::vector<CbufferDefault> defaults;
    std::string error;
    ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << error;
    ASSERT_EQ(defaults.size(), 5u);
    EXPECT_EQ(defaults[0].bytes, Floats({1, 2, 3}));
    // One value fills all six elements of b, whose size comes from a constant that is itself
    // computed from Count.
    EXPECT_EQ(defaults[1].bytes, Repeated(Floats({5}), 6));
    EXPECT_EQ(defaults[2].bytes, Repeated(Floats({1}), 5));
    EXPECT_EQ(defaults[3].bytes, Repeated(Floats({4}), 8));
    EXPECT_EQ(defaults[4].bytes, Floats({6, 6, 6}));

    // One source for each reason a name is unusable: local to a function, not an integer, not
    // static, declared after the buffer, or without a computable value.
    const char* unknown[] = {
        "float4 f() { static const int Local = 9; return 0; } cbuffer B { float a[Local] = 1; };",
        "static const float NotInteger = 2; cbuffer B { float a[NotInteger] = 1; };",
        "const int NotStatic = 2; cbuffer B { float a[NotStatic] = 1; };",
        "cbuffer B { float a[Later] = 1; }; static const int Later = 2;",
        "static const int Broken = 1 / 0; cbuffer B { float a[Broken] = 1; };",
    };
    for (const char* source : unknown)
    {
        std::vector<CbufferDefault> none;
        EXPECT_FALSE(CbufferDefaultParser::Parse(source, &none, &error)) << source;
        // The message is the same for all five and names the member whose size failed, not the
        // constant. Broken is reported this way too, at its use in a.
        EXPECT_EQ(error, "cbuffer B member a: an array size must be a constant above 0") << source;
    }
}

// The equals signs inside the angle brackets belong to the annotations. Taking one for an initial
// value would report Colour or Gain here.
TEST(CbufferDefaultParser, AnnotationsWithoutAValueGiveNone)
{
    const char* text =
        "cbuffer B { float4 Colour <string UIName = \"Colour\";>; float Gain <float UIMax = 2;>; }";
    std::vector<CbufferDefault> defaults;
    std::string error;
    ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << error;
    // Finding no values is a success with an empty result, not a failure.
    EXPECT_TRUE(defaults.empty());
}

// Element counts are read whole and multiplied without wrapping; what a member with an initial value takes
// is counted before any value is filled in, and a buffer past its 4096 16-byte constants is refused,
// naming the member, the count and the limit, however many elements one value would fill.
TEST(CbufferDefaultParser, CountsBeyondABufferAreRefusedBeforeAnyValueIsFilledIn)
{
    struct Case
    {
        const char* members;
        // The message after the buffer's name; the loop puts "cbuffer Big " in front.
        const char* expected;
    };
    // An array element takes at least one constant, even a single float, so float a[4097] takes
    // 4097, and 9999 matrices of 4 constants take 39996. The sizes are chosen around wrapping:
    // 65536 * 65536 is 4294967296, which is 0 in 32 bits, and 1073741825 float4 have 4294967300
    // components, which would wrap to 4 and seem to match the four listed values.
    // 4611686018427387903 is 2^62 - 1.
    const Case cases[] = {
        {"float4 a[1073741824] = {1, 2, 3, 4};",
         "member a: the buffer takes at least 1073741824 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"float4 a[1073741825] = {1, 2, 3, 4};",
         "member a: the buffer takes at least 1073741825 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"float4 a[16000000] = {1};",
         "member a: the buffer takes at least 16000000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"float4x4 a[9999] = 1;",
         "member a: the buffer takes at least 39996 16-byte constants; a constant buffer holds at most 4096"},
        {"float a[4097] = 1;",
         "member a: the buffer takes at least 4097 16-byte constants; a constant buffer holds at most 4096"},
        {"float a[65536][65536] = 1;",
         "member a: the buffer takes at least 4294967296 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"float a[99999999999999999999999] = 1;",
         "member a: the buffer takes more than 4611686018427387903 16-byte constants; a constant buffer "
         "holds "
         "at most 4096"},
        // The members with initial values count together; the one that passes the limit is named.
        {"float4 a[4096] = 1; float b = 1;",
         "member b: the buffer takes at least 4097 16-byte constants; a constant buffer holds at most 4096"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("cbuffer Big { ") + c.members + " }";
        std::vector<CbufferDefault> defaults;
        std::string error;
        EXPECT_FALSE(CbufferDefaultParser::Parse(text, &defaults, &error)) << c.members;
        // Compares the whole message, so the count and the limit must be exact.
        EXPECT_EQ(error, std::string("cbuffer Big ") + c.expected) << c.members;
    }
}

// Another buffer starts its count afresh, and the last element of an array may share its constant, so a
// buffer at the limit is read whole.
TEST(CbufferDefaultParser, EachBufferHoldsItsOwnConstants)
{
    // A is full with 4096 constants, and B starts again from zero. b also takes 4096, but its last
    // element uses 4 of the 16 bytes, and the 12 bytes of c fit in the rest.
    const char* text = "cbuffer A { float4 a[4096] = 1; } cbuffer B { float b[4096] = 2; float3 c = 3; }";
    std::vector<CbufferDefault> defaults;
    std::string error;
    ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << error;
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults[0].bytes.size(), 4u * 4 * 4096);
    // The reported bytes are packed: 4 for each float, 16384 in all, although in the buffer each
    // element starts a new 16-byte constant.
    EXPECT_EQ(defaults[1].bytes.size(), 4u * 4096);
    EXPECT_EQ(defaults[2].bytes, Floats({3, 3, 3}));
}

}  // namespace
}  // namespace Kiv::GpuShader
