#pragma once
// RapidJSON reading under a nesting limit. RapidJSON's reader and writer recurse once per nested object or
// array, so a file of a few hundred kilobytes of "[" would exhaust the stack; our files nest a handful of
// levels, and anything deeper than MaxJsonDepth is refused as the parse failing (kParseErrorTermination
// at the bracket that went too deep). On failure the document keeps the value it had.
#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kiv
{
inline constexpr unsigned MaxJsonDepth = 128;

// Forwards every reader event to the document, refusing an object or array opened deeper than the limit.
template <typename Handler>
class JsonDepthGuard
{
public:
    using Ch = typename Handler::Ch;

    explicit JsonDepthGuard(Handler& handler) : handler_(handler) {}

    bool Null() { return handler_.Null(); }
    bool Bool(bool b) { return handler_.Bool(b); }
    bool Int(int i) { return handler_.Int(i); }
    bool Uint(unsigned u) { return handler_.Uint(u); }
    bool Int64(std::int64_t i) { return handler_.Int64(i); }
    bool Uint64(std::uint64_t u) { return handler_.Uint64(u); }
    bool Double(double d) { return handler_.Double(d); }
    bool RawNumber(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return handler_.RawNumber(text, length, copy);
    }
    bool String(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return handler_.String(text, length, copy);
    }
    bool Key(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return handler_.Key(text, length, copy);
    }
    bool StartObject() { return Enter() && handler_.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --depth_;
        return handler_.EndObject(members);
    }
    bool StartArray() { return Enter() && handler_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --depth_;
        return handler_.EndArray(elements);
    }

private:
    bool Enter() { return ++depth_ <= MaxJsonDepth; }

    Handler& handler_;
    unsigned depth_ = 0;
};

// Parses the stream into the document with the given reader flags.
template <unsigned Flags, typename Stream, typename Document>
rapidjson::ParseResult ParseJsonBounded(Document& document, Stream& stream)
{
    rapidjson::ParseResult result;
    auto generator = [&stream, &result](Document& target)
    {
        JsonDepthGuard<Document> guard(target);
        rapidjson::GenericReader<typename Document::EncodingType, typename Document::EncodingType> reader;
        result = reader.template Parse<Flags>(stream, guard);
        return !result.IsError();
    };
    document.Populate(generator);
    return result;
}

// The text need not end with a zero byte.
template <unsigned Flags = rapidjson::kParseDefaultFlags, typename Document>
rapidjson::ParseResult ParseJsonBounded(Document& document, std::string_view text)
{
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    return ParseJsonBounded<Flags>(document, stream);
}

// Parsed in place: the text must end with a zero byte, is overwritten, and the document's strings point
// into it.
template <unsigned Flags = rapidjson::kParseDefaultFlags, typename Document>
rapidjson::ParseResult ParseJsonInsituBounded(Document& document, typename Document::Ch* text)
{
    rapidjson::GenericInsituStringStream<typename Document::EncodingType> stream(text);
    return ParseJsonBounded<Flags | rapidjson::kParseInsituFlag>(document, stream);
}

// A reading pass that builds nothing: true when the text's objects and arrays nest no deeper than the limit
// (up to its first syntax error, where every reader stops anyway). Otherwise `tooDeepAt`, when given, gets
// the offset of the bracket that goes too deep.
template <unsigned Flags = rapidjson::kParseDefaultFlags>
bool JsonNestingWithin(std::string_view text, std::size_t* tooDeepAt = nullptr)
{
    rapidjson::BaseReaderHandler<> sink;
    JsonDepthGuard<rapidjson::BaseReaderHandler<>> guard(sink);
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<Flags>(stream, guard);
    if (result.Code() != rapidjson::kParseErrorTermination)
    {
        return true;
    }
    if (tooDeepAt != nullptr)
    {
        *tooDeepAt = result.Offset() - 1;  // the reader reports the offset after the bracket
    }
    return false;
}
}  // namespace Kiv
