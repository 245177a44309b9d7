#include "engine/core/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Nested(std::size_t depth, char open, char close, const std::string& inner)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
    {
        text += open;
        if (open == '{')
        {
            text += "\"a\":";
        }
    }
    text += inner;
    text.append(depth, close);
    return text;
}

// Nesting up to the limit reads; one level more, or a hostile file of nothing but brackets, is refused
// as a parse failure, and the document keeps the value it had.
TEST(BoundedJson, NestingBeyondTheLimitIsRefused)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const std::string brackets(100 * 1024, '[');
    const Case cases[] = {
        {Nested(Kiv::MaxJsonDepth, '[', ']', "1"), true},
        {Nested(Kiv::MaxJsonDepth, '{', '}', "1"), true},
        {Nested(Kiv::MaxJsonDepth + 1, '[', ']', "1"), false},
        {Nested(Kiv::MaxJsonDepth + 1, '{', '}', "1"), false},
        {brackets, false},
        {Nested(50000, '[', ']', ""), false},
        // Brackets inside strings are text, not nesting.
        {"[\"" + brackets + "\"]", true},
    };
    for (const Case& c : cases)
    {
        rapidjson::Document document;
        document.SetString("kept");
        const rapidjson::ParseResult result = Kiv::ParseJsonBounded(document, c.text);
        EXPECT_EQ(!result.IsError(), c.accepted) << c.text.substr(0, 40);
        EXPECT_EQ(Kiv::JsonNestingWithin(c.text),
                  c.accepted || result.Code() != rapidjson::kParseErrorTermination)
            << c.text.substr(0, 40);
        EXPECT_EQ(document.IsString(), !c.accepted) << "a refused text leaves the previous value";
    }
}

TEST(BoundedJson, TooDeepIsReportedAtTheBracket)
{
    const std::string text = " " + Nested(Kiv::MaxJsonDepth + 5, '[', ']', "");
    rapidjson::Document document;
    const rapidjson::ParseResult result = Kiv::ParseJsonBounded(document, text);
    EXPECT_EQ(result.Code(), rapidjson::kParseErrorTermination);
    std::size_t at = 0;
    EXPECT_FALSE(Kiv::JsonNestingWithin(text, &at));
    EXPECT_EQ(at, 1 + Kiv::MaxJsonDepth);
    EXPECT_EQ(text[at], '[');
}

// In-place parsing keeps the reader's own behaviour: strings point into the text, errors are the reader's.
TEST(BoundedJson, InPlaceParsing)
{
    std::string text = R"({"Name": "lv02", "List": [1, 2]})";
    rapidjson::Document document;
    ASSERT_FALSE(Kiv::ParseJsonInsituBounded(document, text.data()).IsError());
    EXPECT_STREQ(document["Name"].GetString(), "lv02");
    EXPECT_GE(document["Name"].GetString(), text.data());
    EXPECT_LT(document["Name"].GetString(), text.data() + text.size());

    std::string broken = R"({"Name": })";
    EXPECT_EQ(Kiv::ParseJsonInsituBounded(document, broken.data()).Code(),
              rapidjson::kParseErrorValueInvalid);
    std::string deep = Nested(Kiv::MaxJsonDepth + 1, '[', ']', "");
    EXPECT_EQ(Kiv::ParseJsonInsituBounded(document, deep.data()).Code(), rapidjson::kParseErrorTermination);
}
}  // namespace
