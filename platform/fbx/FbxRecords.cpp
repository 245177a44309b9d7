#include "platform/fbx/FbxRecords.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

namespace Kiv::Fbx
{
namespace
{
// The reader takes a file for binary by these 18 bytes alone.
constexpr std::string_view BinaryMagic{"Kaydara FBX Binary"};

// ---------------------------------------------------------------------------------------------------
// ASCII, read as a stream of tokens with the reader's own tokenizing rules.
enum class TokenType
{
    Open,
    Close,
    Comma,
    Data,
    Key,
};

struct Token
{
    TokenType type;
    std::string_view text;
    unsigned line;
};

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\f';
}

bool IsSpaceOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || IsLineEnd(c);
}

class AsciiTokenizer
{
public:
    AsciiTokenizer(std::string_view text, const StopRequest& stop)
        : text_(text.substr(0, text.find('\0'))), stop_(stop)
    {
    }

    // The next token; nothing at the end of the text or after an error (see Failed).
    std::optional<Token> Next()
    {
        while (queue_.empty() && !failed_ && pos_ < text_.size())
        {
            Step(text_[pos_]);
            ++pos_;
        }
        if (queue_.empty() || failed_)
        {
            return std::nullopt;  // a word still open at the end of the text is no token
        }
        const Token token = queue_.front();
        queue_.pop_front();
        if (stop_ && ++sinceStopRequest_ == TokensBetweenStopRequests)
        {
            sinceStopRequest_ = 0;
            if (stop_())
            {
                failed_ = true;  // the read ends here, as at an error
                return std::nullopt;
            }
        }
        return token;
    }

    bool Failed() const { return failed_; }

private:
    void Step(char c)
    {
        if (IsLineEnd(c))
        {
            comment_ = false;
            ++line_;
        }
        if (comment_)
        {
            return;
        }
        if (inQuotes_)
        {
            if (c == '"')
            {
                inQuotes_ = false;
                end_ = pos_;
                EndWord(TokenType::Data);
                pending_ = false;
            }
            return;
        }
        switch (c)
        {
            case '"':
                if (begin_ != npos)
                {
                    failed_ = true;  // a quote inside a word
                }
                begin_ = pos_;
                inQuotes_ = true;
                return;
            case ';':
                EndWord(TokenType::Data);
                comment_ = true;
                return;
            case '{':
                EndWord(TokenType::Data);
                queue_.push_back({TokenType::Open, text_.substr(pos_, 1), line_});
                return;
            case '}':
                EndWord(TokenType::Data);
                queue_.push_back({TokenType::Close, text_.substr(pos_, 1), line_});
                return;
            case ',':
                if (pending_)
                {
                    EndWord(TokenType::Data);
                }
                queue_.push_back({TokenType::Comma, text_.substr(pos_, 1), line_});
                return;
            case ':':
                if (!pending_)
                {
                    failed_ = true;  // a colon that follows no word (spaces before it included)
                    return;
                }
                EndWord(TokenType::Key);
                return;
            default:
                break;
        }
        if (IsSpaceOrLineEnd(c))
        {
            if (begin_ != npos)
            {
                EndWord(TokenType::Data);
            }
            pending_ = false;
            return;
        }
        end_ = pos_;
        if (begin_ == npos)
        {
            begin_ = pos_;
        }
        pending_ = true;
    }

    void EndWord(TokenType type)
    {
        if (begin_ != npos && end_ != npos)
        {
            queue_.push_back({type, text_.substr(begin_, end_ + 1 - begin_), line_});
        }
        begin_ = npos;
        end_ = npos;
    }

    static constexpr std::size_t npos = std::string_view::npos;

    std::string_view text_;
    std::size_t pos_ = 0;
    unsigned line_ = 1;
    bool comment_ = false;
    bool inQuotes_ = false;
    bool pending_ = false;
    bool failed_ = false;
    std::size_t begin_ = npos;
    std::size_t end_ = npos;
    std::deque<Token> queue_;
    const StopRequest& stop_;
    std::uint64_t sinceStopRequest_ = 0;
};

class AsciiParser
{
public:
    AsciiParser(std::string_view text, const StopRequest& stop) : tokens_(text, stop) {}

    bool Parse(std::vector<FbxRecord>& root)
    {
        // An empty file, a closing brace at the top level and errors in the text after the last record all
        // fail the reader.
        if (!ParseBlock(root, 0, true) || current_)
        {
            return false;
        }
        while (tokens_.Next())
        {
        }
        return !tokens_.Failed();
    }

private:
    bool Advance()
    {
        current_ = tokens_.Next();
        return current_.has_value();
    }

    // From the opening brace (or the start of the file) to the closing brace (or the end of the file).
    bool ParseBlock(std::vector<FbxRecord>& out, int depth, bool keep)
    {
        if (!Advance())
        {
            return false;
        }
        FbxRecord scratch;
        while (current_->type != TokenType::Close)
        {
            if (current_->type != TokenType::Key)
            {
                return false;
            }
            FbxRecord& record = keep ? out.emplace_back() : scratch;
            record = FbxRecord{};
            record.key.assign(current_->text.substr(0, current_->text.size()));
            if (!ParseRecord(record, depth, keep))
            {
                return false;
            }
            if (!current_)
            {
                return depth == 0 && !tokens_.Failed();
            }
        }
        return depth > 0;
    }

    // From the key to the next key or closing brace, or past the record's own block.
    bool ParseRecord(FbxRecord& record, int depth, bool keep)
    {
        // The first "a" record directly inside a kept array body holds that array's values, which are
        // counted, not kept.
        FbxRecord* values = nullptr;
        if (arrayOwner_ != nullptr && depth == arrayDepth_ && !arrayTaken_ && record.key == "a")
        {
            values = arrayOwner_;
            arrayTaken_ = true;
        }
        const bool keepTokens = keep && values == nullptr;
        do
        {
            if (!Advance())
            {
                return false;
            }
            if (current_->type == TokenType::Data)
            {
                const unsigned line = current_->line;
                Keep(record, keepTokens);
                CountValue(values);
                if (!Advance())
                {
                    return false;
                }
                // Tokens without a comma between them must stand on consecutive lines.
                if (current_->type == TokenType::Data && current_->line == line + 1)
                {
                    Keep(record, keepTokens);
                    CountValue(values);
                    continue;
                }
                if (current_->type == TokenType::Data)
                {
                    return false;
                }
            }
            if (current_->type == TokenType::Open)
            {
                if (depth >= MaxRecordDepth)
                {
                    return false;
                }
                record.hasBlock = true;
                // The values of an array body ("*N { a: ... }") are checked and counted but not kept. The
                // reader takes such a body as any block where it does not look for an array (a "*" after
                // "Connections" or an object's name), so every other record in it is kept and checked.
                const bool array = !record.tokens.empty() && record.tokens.back().starts_with('*');
                FbxRecord* const outerOwner = arrayOwner_;
                const int outerDepth = arrayDepth_;
                const bool outerTaken = arrayTaken_;
                if (array && keep)
                {
                    arrayOwner_ = &record;
                    arrayDepth_ = depth + 1;
                    arrayTaken_ = false;
                    previousKeyValue_.reset();
                }
                const bool whole = ParseBlock(record.children, depth + 1, keep);
                arrayOwner_ = outerOwner;
                arrayDepth_ = outerDepth;
                arrayTaken_ = outerTaken;
                if (!whole)
                {
                    return false;
                }
                Advance();
                return !tokens_.Failed();
            }
        } while (current_->type != TokenType::Key && current_->type != TokenType::Close);
        return true;
    }

    void Keep(FbxRecord& record, bool keep)
    {
        if (!keep)
        {
            return;
        }
        std::string_view text = current_->text;
        const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
        if (quoted)
        {
            text = text.substr(1, text.size() - 2);
        }
        record.tokens.emplace_back(text);
        record.kinds.push_back(quoted ? '"' : 'w');
    }

    // One value of an array body. The reader takes an index from an optional sign and digits and refuses
    // a negative one; other words are not indexes it would use.
    void CountValue(FbxRecord* owner)
    {
        if (owner == nullptr)
        {
            return;
        }
        ++owner->arrayValues;
        if (owner->key == "KeyValueFloat")
        {
            CountKeyStep(*owner);
            return;
        }
        if (owner->key != "Indexes")
        {
            return;
        }
        std::string_view text = current_->text;
        if (text.starts_with('+'))
        {
            text.remove_prefix(1);
        }
        if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        {
            return;
        }
        std::uint64_t value = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{})
        {
            value = std::numeric_limits<std::uint64_t>::max();  // too large for any geometry
        }
        owner->largestIndex = std::max(owner->largestIndex.value_or(0), value);
    }

    // A curve value as the reader reads it (a number too large for a double is infinite); words that are
    // no number are left out.
    void CountKeyStep(FbxRecord& owner)
    {
        const std::string text(current_->text);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str())
        {
            return;
        }
        if (previousKeyValue_)
        {
            owner.keySteps =
                std::min(MaxKeySteps, owner.keySteps + KeyStepsBetween(*previousKeyValue_, value));
        }
        previousKeyValue_ = value;
    }

    AsciiTokenizer tokens_;
    std::optional<Token> current_;
    std::optional<double> previousKeyValue_;  // the last value of the array body being read
    // The kept array record whose body is being read, the depth of the records in that body, and whether
    // its values were met already.
    FbxRecord* arrayOwner_ = nullptr;
    int arrayDepth_ = 0;
    bool arrayTaken_ = false;
};

// ---------------------------------------------------------------------------------------------------
// Binary FBX 7.x: node records with typed properties; arrays are checked, not kept.
class BinaryParser
{
public:
    BinaryParser(std::string_view data, const StopRequest& stop) : data_(data), stop_(stop) {}

    bool Parse(std::vector<FbxRecord>& root)
    {
        if (data_.size() < 27)
        {
            return false;
        }
        std::uint32_t version = 0;
        std::memcpy(&version, data_.data() + 23, 4);
        wide_ = version >= 7500;
        sentinel_ = wide_ ? 25 : 13;
        std::size_t pos = 27;
        // Records up to the null record that closes the list; a file cut short has none.
        while (true)
        {
            bool closed = false;
            if (!ParseRecord(pos, data_.size(), root, 0, closed))
            {
                return false;
            }
            if (closed)
            {
                return true;
            }
        }
    }

private:
    template <typename T>
    std::optional<T> Read(std::size_t& pos, std::size_t end) const
    {
        if (pos > end || end - pos < sizeof(T))
        {
            return std::nullopt;
        }
        T value;
        std::memcpy(&value, data_.data() + pos, sizeof(T));
        pos += sizeof(T);
        return value;
    }

    std::optional<std::uint64_t> ReadOffset(std::size_t& pos, std::size_t end) const
    {
        if (wide_)
        {
            return Read<std::uint64_t>(pos, end);
        }
        const auto value = Read<std::uint32_t>(pos, end);
        return value ? std::optional<std::uint64_t>(*value) : std::nullopt;
    }

    // One record into `out`, or `closed` for the null record.
    bool ParseRecord(std::size_t& pos, std::size_t end, std::vector<FbxRecord>& out, int depth, bool& closed)
    {
        if (stop_ && ++sinceStopRequest_ == RecordsBetweenStopRequests)
        {
            sinceStopRequest_ = 0;
            if (stop_())
            {
                return false;  // the read ends here, as at an error
            }
        }
        const auto recordEnd = ReadOffset(pos, end);
        if (!recordEnd)
        {
            return false;
        }
        if (*recordEnd == 0)
        {
            closed = true;
            return true;
        }
        const auto propertyCount = ReadOffset(pos, end);
        const auto propertyBytes = ReadOffset(pos, end);
        const auto nameLength = Read<std::uint8_t>(pos, end);
        if (!propertyCount || !propertyBytes || !nameLength || *nameLength == 0 || *recordEnd > end ||
            *recordEnd < pos || *recordEnd - pos < *nameLength)
        {
            return false;
        }
        FbxRecord& record = out.emplace_back();
        record.key.assign(data_.data() + pos, *nameLength);
        pos += *nameLength;
        if (*propertyBytes > *recordEnd - pos)
        {
            return false;
        }
        const std::size_t propertiesEnd = pos + static_cast<std::size_t>(*propertyBytes);
        // Most records hold a few properties; the count is the file's word, so room for more is made as
        // they are read.
        constexpr std::uint64_t reserved = 8;
        record.tokens.reserve(static_cast<std::size_t>(std::min(*propertyCount, reserved)));
        record.kinds.reserve(static_cast<std::size_t>(std::min(*propertyCount, reserved)));
        for (std::uint64_t i = 0; i < *propertyCount; ++i)
        {
            if (!ReadProperty(pos, propertiesEnd, record))
            {
                return false;
            }
        }
        if (pos != propertiesEnd)
        {
            return false;  // the list must be exactly its stated length
        }
        if (pos < *recordEnd)
        {
            // Nested records, then a sentinel of zero bytes.
            if (*recordEnd - pos < sentinel_ || depth >= MaxRecordDepth)
            {
                return false;
            }
            record.hasBlock = true;
            const std::size_t nestedEnd = static_cast<std::size_t>(*recordEnd) - sentinel_;
            while (pos < nestedEnd)
            {
                bool nestedClosed = false;
                if (!ParseRecord(pos, nestedEnd, record.children, depth + 1, nestedClosed) || nestedClosed)
                {
                    return false;
                }
            }
            for (std::size_t i = 0; i < sentinel_; ++i)
            {
                if (pos >= data_.size() || data_[pos++] != '\0')
                {
                    return false;
                }
            }
        }
        return pos == *recordEnd;
    }

    template <typename T>
    bool Scalar(std::size_t& pos, std::size_t end, FbxRecord& record, char type)
    {
        const auto value = Read<T>(pos, end);
        if (!value)
        {
            return false;
        }
        record.tokens.push_back(std::to_string(*value));
        record.kinds.push_back(type);
        return true;
    }

    // Every property type of the format: the scalars Y, C, I, L, F and D, the arrays f, d, l, i, b and c
    // (checked, not kept), strings S and raw data R.
    bool ReadProperty(std::size_t& pos, std::size_t end, FbxRecord& record)
    {
        const auto type = Read<char>(pos, end);
        if (!type)
        {
            return false;
        }
        switch (*type)
        {
            case 'Y':
                return Scalar<std::int16_t>(pos, end, record, *type);
            case 'C':
                return Scalar<std::uint8_t>(pos, end, record, *type);
            case 'I':
                return Scalar<std::int32_t>(pos, end, record, *type);
            case 'L':
                return Scalar<std::int64_t>(pos, end, record, *type);
            case 'F':
                return Scalar<float>(pos, end, record, *type);
            case 'D':
                return Scalar<double>(pos, end, record, *type);
            case 'f':
            case 'd':
            case 'l':
            case 'i':
            case 'b':
            case 'c':
            {
                const auto count = Read<std::uint32_t>(pos, end);
                const auto encoding = Read<std::uint32_t>(pos, end);
                const auto bytes = Read<std::uint32_t>(pos, end);
                if (!count || !encoding || !bytes || *bytes > end - pos || *encoding > 1)
                {
                    return false;
                }
                const std::uint64_t stride = *type == 'd' || *type == 'l'   ? 8
                                             : *type == 'f' || *type == 'i' ? 4
                                                                            : 1;
                if (*encoding == 0 && std::uint64_t{*count} * stride != *bytes)
                {
                    return false;
                }
                const std::string_view body = data_.substr(pos, *bytes);
                pos += *bytes;
                const bool compressed = *encoding == 1;
                const bool first =
                    std::find(record.kinds.begin(), record.kinds.end(), '*') == record.kinds.end();
                if (first)
                {
                    record.arrayValues = *count;
                }
                // Values read on the way inflate the array too; every other compressed array is inflated
                // only to check it.
                bool whole = true;
                if (first && *type == 'i' && record.key == "Indexes")
                {
                    whole = LargestIndex(body, *count, compressed, record.largestIndex);
                }
                else if (first && (*type == 'f' || *type == 'd') && record.key == "KeyValueFloat")
                {
                    whole = KeySteps(body, *count, *type == 'd', compressed, record.keySteps);
                }
                else if (compressed)
                {
                    whole = Inflates(body, *count, stride);
                }
                if (!whole)
                {
                    return false;
                }
                record.tokens.push_back("*" + std::to_string(*count));
                record.kinds.push_back('*');
                return true;
            }
            case 'S':
            case 'R':
            {
                const auto length = Read<std::uint32_t>(pos, end);
                if (!length || *length > end - pos)
                {
                    return false;
                }
                std::string text(data_.data() + pos, *length);
                pos += *length;
                // Binary names are "Name\0\1Class"; spell them as the ASCII form "Class::Name".
                const std::size_t separator = text.find(std::string_view("\0\1", 2));
                if (*type == 'S' && separator != std::string::npos)
                {
                    text = text.substr(separator + 2) + "::" + text.substr(0, separator);
                }
                record.tokens.push_back(std::move(text));
                record.kinds.push_back(*type);
                return true;
            }
            default:
                return false;
        }
    }

    // Whether a compressed array inflates to exactly its count's worth of values. The reader inflates an
    // array when it uses it and leaves its zlib stream allocated when the stream fails, so every compressed
    // array is inflated here first, whether the reader would use it or not.
    static bool Inflates(std::string_view body, std::uint32_t count, std::size_t stride)
    {
        return ForEachValue(body, count, stride, true, [](const unsigned char*) {});
    }

    // The largest of the array's 32-bit integers that is zero or more (the reader refuses negative
    // indexes). False when a compressed body does not inflate to exactly the count's worth of values.
    static bool LargestIndex(std::string_view body, std::uint32_t count, bool compressed,
                             std::optional<std::uint64_t>& largest)
    {
        return ForEachValue(body, count, 4, compressed,
                            [&largest](const unsigned char* bytes)
                            {
                                std::int32_t value = 0;
                                std::memcpy(&value, bytes, 4);
                                if (value >= 0)
                                {
                                    largest = std::max<std::uint64_t>(largest.value_or(0),
                                                                      static_cast<std::uint64_t>(value));
                                }
                            });
    }

    // The half turns between consecutive values of a curve's float or double array (see FbxRecord).
    static bool KeySteps(std::string_view body, std::uint32_t count, bool wide, bool compressed,
                         std::uint64_t& steps)
    {
        std::optional<double> previous;
        return ForEachValue(body, count, wide ? 8 : 4, compressed,
                            [&](const unsigned char* bytes)
                            {
                                double value = 0.0;
                                if (wide)
                                {
                                    std::memcpy(&value, bytes, 8);
                                }
                                else
                                {
                                    float narrow = 0.0F;
                                    std::memcpy(&narrow, bytes, 4);
                                    value = narrow;
                                }
                                if (previous)
                                {
                                    steps = std::min(MaxKeySteps, steps + KeyStepsBetween(*previous, value));
                                }
                                previous = value;
                            });
    }

    // Calls take with each of the array's values (stride bytes each), inflating a compressed body piece
    // by piece. False when a compressed body does not inflate to exactly the count's worth of values.
    template <typename Take>
    static bool ForEachValue(std::string_view body, std::uint32_t count, std::size_t stride, bool compressed,
                             Take&& take)
    {
        const auto takeAll = [&take, stride](const unsigned char* bytes, std::size_t values)
        {
            for (std::size_t i = 0; i < values; ++i)
            {
                take(bytes + stride * i);
            }
        };
        if (!compressed)
        {
            takeAll(reinterpret_cast<const unsigned char*>(body.data()), count);
            return true;
        }
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
        {
            return false;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        stream.avail_in = static_cast<uInt>(body.size());
        const std::uint64_t wanted = std::uint64_t{count} * stride;
        std::uint64_t produced = 0;
        std::array<unsigned char, 4096> piece;
        std::size_t held = 0;  // bytes of a value cut by the end of the previous piece
        int status = Z_OK;
        while (status == Z_OK && produced <= wanted)
        {
            stream.next_out = piece.data() + held;
            stream.avail_out = static_cast<uInt>(piece.size() - held);
            status = inflate(&stream, Z_NO_FLUSH);
            const std::size_t filled = piece.size() - held - stream.avail_out;
            if (filled == 0 && status == Z_OK)
            {
                status = Z_BUF_ERROR;  // no progress: the input ended before the stream did
            }
            produced += filled;
            const std::size_t available = held + filled;
            // Values past the count only make the array fail below.
            takeAll(piece.data(), available / stride);
            held = available % stride;
            std::memmove(piece.data(), piece.data() + available - held, held);
        }
        inflateEnd(&stream);
        return status == Z_STREAM_END && produced == wanted;
    }

    std::string_view data_;
    bool wide_ = false;
    std::size_t sentinel_ = 13;
    const StopRequest& stop_;
    std::uint64_t sinceStopRequest_ = 0;
};
}  // namespace

const FbxRecord* FbxRecord::Child(std::string_view name) const
{
    for (const FbxRecord& child : children)
    {
        if (child.key == name)
        {
            return &child;
        }
    }
    return nullptr;
}

bool ParseFbxRecords(std::string_view file, std::vector<FbxRecord>& root, const StopRequest& stop)
{
    root.clear();
    if (file.substr(0, BinaryMagic.size()) == BinaryMagic)
    {
        return BinaryParser(file, stop).Parse(root);
    }
    return AsciiParser(file, stop).Parse(root);
}

std::uint64_t KeyStepsBetween(double from, double to)
{
    const double halfTurns = std::ceil(std::fabs(to - from) / 180.0);
    // Also false for NaN: a difference the reader cannot bound is taken as too many keys.
    if (!(halfTurns < static_cast<double>(MaxKeySteps)))
    {
        return MaxKeySteps;
    }
    return static_cast<std::uint64_t>(halfTurns);
}

std::optional<std::uint64_t> ParseFbxId(const std::string& text, char kind)
{
    if (kind == 'L')
    {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc{} ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(value))
                                    : std::nullopt;
    }
    if (kind != 'w' || text.empty() || text[0] < '0' || text[0] > '9')
    {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            break;
        }
        const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (next < value)
        {
            return 0;  // the reader gives up on an overflow it notices and reads 0
        }
        value = next;
    }
    return value;
}
}  // namespace Kiv::Fbx
