/*
 * Turns each message between the compiler and its worker into a frame and back. Every
 * EncodeMessage writes its fields in a fixed order and wraps them with ShaderWorkerFrames::Encode;
 * the matching DecodeMessage takes the payload without the frame header and reads the same fields
 * in the same order. A change to one side therefore needs the same change to the other. Decoding
 * checks enums and flags before converting them and refuses bytes left over at the end.
 */
#include "platform/gpu/shader/ShaderWorkerMessages.h"

#include "platform/gpu/shader/ByteReader.h"
#include "platform/gpu/shader/ByteWriter.h"
#include "platform/gpu/shader/ShaderWorkerFrames.h"

namespace Kiv::GpuShader
{
namespace
{

// The reader works on the payload's own bytes, so the payload has to outlive it.
ByteReader ReaderOf(const std::vector<uint8_t>& payload)
{
    return ByteReader(payload.data(), payload.size());
}

// Parse is the highest value accepted; a pass added after it would be refused until this bound
// moves. On failure the target is left as it was.
bool ReadPass(ByteReader& reader, FrontEndPass* pass)
{
    uint32_t value = 0;
    if (!reader.U32(&value) || value > static_cast<uint32_t>(FrontEndPass::Parse))
    {
        return false;
    }
    *pass = static_cast<FrontEndPass>(value);
    return true;
}

// Only 0 and 1 are accepted; a 2 means the fields are out of step or damaged, and is refused
// rather than read as true.
bool ReadFlag(ByteReader& reader, bool* flag)
{
    uint32_t value = 0;
    if (!reader.U32(&value) || value > 1)
    {
        return false;
    }
    *flag = value == 1;
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeMessage(const CompileRequest& message)
{
    std::vector<uint8_t> payload;
    ByteWriter writer(payload);
    writer.U32(static_cast<uint32_t>(message.stage));
    // Each string goes with its length ahead of it, so the path and the source need no separator
    // and may hold any bytes.
    writer.Bytes(message.sourcePath);
    writer.Bytes(message.source);
    return ShaderWorkerFrames::Encode(WorkerMessage::CompileRequest, payload);
}

std::vector<uint8_t> EncodeMessage(const IncludeRequest& message)
{
    std::vector<uint8_t> payload;
    ByteWriter writer(payload);
    writer.U32(static_cast<uint32_t>(message.pass));
    writer.U32(message.system ? 1 : 0);
    writer.Bytes(message.headerName);
    writer.Bytes(message.includerName);
    writer.U64(message.depth);
    return ShaderWorkerFrames::Encode(WorkerMessage::IncludeRequest, payload);
}

std::vector<uint8_t> EncodeMessage(const IncludeAnswer& message)
{
    std::vector<uint8_t> payload;
    ByteWriter writer(payload);
    writer.U32(message.found ? 1 : 0);
    writer.U32(message.id);
    writer.Bytes(message.name);
    writer.Bytes(message.text);
    return ShaderWorkerFrames::Encode(WorkerMessage::IncludeAnswer, payload);
}

std::vector<uint8_t> EncodeMessage(const ReleaseNotice& message)
{
    std::vector<uint8_t> payload;
    ByteWriter writer(payload);
    writer.U32(static_cast<uint32_t>(message.pass));
    writer.U32(message.id);
    return ShaderWorkerFrames::Encode(WorkerMessage::ReleaseNotice, payload);
}

std::vector<uint8_t> EncodeMessage(const CompileReply& message)
{
    std::vector<uint8_t> payload;
    ByteWriter writer(payload);
    writer.U32(message.ok ? 1 : 0);
    writer.Bytes(message.diagnostics);
    writer.Bytes(message.container.data(), message.container.size());
    // The count goes first, since the decoder has no other way to know how many tables follow.
    writer.U32(static_cast<uint32_t>(message.tables.size()));
    for (const ConstantTable& table : message.tables)
    {
        // A table takes a 4-byte length, the name and two 8-byte numbers: a name of 3 characters
        // makes 4 + 3 + 8 + 8 = 23 bytes.
        writer.Bytes(table.name);
        writer.U64(table.words);
        writer.U64(table.digest);
    }
    return ShaderWorkerFrames::Encode(WorkerMessage::CompileReply, payload);
}

bool DecodeMessage(const std::vector<uint8_t>& payload, CompileRequest* message)
{
    ByteReader reader = ReaderOf(payload);
    uint32_t stage = 0;
    // The number is checked against the last stage before the cast, so no value above Compute
    // becomes an HlslStage.
    if (!reader.U32(&stage) || stage > static_cast<uint32_t>(HlslStage::Compute))
    {
        return false;
    }
    message->stage = static_cast<HlslStage>(stage);
    // Reading stops at the first field that fails, which can leave the message partly filled; a
    // caller must not use it after false. AtEnd also refuses a payload with extra bytes.
    return reader.String(&message->sourcePath) && reader.String(&message->source) && reader.AtEnd();
}

bool DecodeMessage(const std::vector<uint8_t>& payload, IncludeRequest* message)
{
    ByteReader reader = ReaderOf(payload);
    return ReadPass(reader, &message->pass) && ReadFlag(reader, &message->system) &&
           reader.String(&message->headerName) && reader.String(&message->includerName) &&
           reader.U64(&message->depth) && reader.AtEnd();
}

bool DecodeMessage(const std::vector<uint8_t>& payload, IncludeAnswer* message)
{
    ByteReader reader = ReaderOf(payload);
    return ReadFlag(reader, &message->found) && reader.U32(&message->id) && reader.String(&message->name) &&
           reader.String(&message->text) && reader.AtEnd();
}

bool DecodeMessage(const std::vector<uint8_t>& payload, ReleaseNotice* message)
{
    ByteReader reader = ReaderOf(payload);
    return ReadPass(reader, &message->pass) && reader.U32(&message->id) && reader.AtEnd();
}

bool DecodeMessage(const std::vector<uint8_t>& payload, CompileReply* message)
{
    ByteReader reader = ReaderOf(payload);
    // The reader hands out length-prefixed data as a string, so the container passes through one
    // before it becomes a byte vector.
    std::string container;
    uint32_t tables = 0;
    if (!ReadFlag(reader, &message->ok) || !reader.String(&message->diagnostics) ||
        !reader.String(&container) || !reader.U32(&tables))
    {
        return false;
    }
    message->container.assign(container.begin(), container.end());
    // Tables from an earlier use of the same message would otherwise stay in front of the new
    // ones.
    message->tables.clear();
    // Each table takes at least 20 bytes of the payload, so a count is never trusted beyond it.
    for (uint32_t i = 0; i < tables; ++i)
    {
        ConstantTable table;
        if (!reader.String(&table.name) || !reader.U64(&table.words) || !reader.U64(&table.digest))
        {
            return false;
        }
        message->tables.push_back(std::move(table));
    }
    // A count lower than the tables really sent leaves bytes unread and fails here; a count that
    // is too high fails inside the loop.
    return reader.AtEnd();
}

}  // namespace Kiv::GpuShader
