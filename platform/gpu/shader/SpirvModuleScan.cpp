/*
 * Walks a SPIR-V module once, instruction by instruction, and records its names, decorations,
 * types, constants, variables and what each function does with them. Read sends instructions
 * outside functions to ReadDeclaration, which passes what it does not know to ReadType, and those
 * inside to ReadFunctionCode. The walk relies on the module's order: decorations precede types,
 * and types and constants precede their uses. The queries then answer from the filled maps, with
 * an empty or default result for an unknown id. Constants keep pointers into the words given to
 * Read, so those words must outlive ConstantWords calls.
 */
#include "platform/gpu/shader/SpirvModuleScan.h"

#include <spirv_cross/spirv.h>

#include <algorithm>
#include <deque>

#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/SpirvLiteral.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr uint64_t RegisterBytes = 16;

// Packs two 32-bit numbers into one key without collisions: structure 5, member 2 gives
// 0x500000002. The decoration set uses the same packing for an id and a decoration.
uint64_t MemberKey(uint32_t structure, uint32_t member)
{
    return uint64_t{structure} << 32 | member;
}

// std140 alignment of a vector: two components align to twice a component, three or four to four times.
uint64_t VectorAlign(uint32_t components, uint64_t scalarBytes)
{
    // For 4-byte scalars: two components align to 8, three and four to 16.
    return components == 2 ? 2 * scalarBytes : (components >= 3 ? 4 * scalarBytes : scalarBytes);
}

// std140 stride of a stored vector (a matrix's column or row): its size, rounded to its alignment and then
// to a register.
uint64_t VectorStride(uint32_t components, uint64_t scalarBytes)
{
    // Three floats: 12 bytes, 16 by alignment, 16 by register. Two floats: 8, 8, then 16. Three
    // doubles: 24, then 32 and 32.
    const uint64_t size = SaturatingMul(components, scalarBytes);
    return SaturatingRoundUp(SaturatingRoundUp(size, VectorAlign(components, scalarBytes)), RegisterBytes);
}

// Whether an instruction other than a load, a store, an access chain, a copy or a call may take a pointer
// (in a module of logical addressing): atomics, copies of memory, extended instructions with an out
// parameter, pointer comparisons and selections, and whatever an extension adds.
bool MayTakePointer(uint32_t opcode)
{
    // The first test takes in the whole run of atomic opcodes by number.
    return (opcode >= SpvOpAtomicLoad && opcode <= SpvOpAtomicXor) || opcode == SpvOpAtomicFlagTestAndSet ||
           opcode == SpvOpAtomicFlagClear || opcode == SpvOpExtInst || opcode == SpvOpCopyMemory ||
           opcode == SpvOpCopyMemorySized || opcode == SpvOpImageTexelPointer || opcode == SpvOpArrayLength ||
           opcode == SpvOpGenericPtrMemSemantics || opcode == SpvOpSelect || opcode == SpvOpPhi ||
           opcode == SpvOpPtrEqual || opcode == SpvOpPtrNotEqual || opcode == SpvOpPtrDiff || opcode >= 4096;
}

// All four forms carry the result type, result id and base pointer in words 1, 2 and 3, which
// ReadFunctionCode relies on.
bool IsAccessChain(uint32_t opcode)
{
    return opcode == SpvOpAccessChain || opcode == SpvOpInBoundsAccessChain ||
           opcode == SpvOpPtrAccessChain || opcode == SpvOpInBoundsPtrAccessChain;
}

// The range of words [first, end) of an instruction that name ids it reads, and a word within it that is a
// literal (0 for none): the operands after the fixed ones are literals for some instructions (indices,
// masks, case values), ids for most.
struct IdWords
{
    // Word 0 holds the opcode and the length, so operands start at 1 and 0 is free to mean "no
    // literal".
    uint32_t first = 1;
    uint32_t end = 0;
    uint32_t literal = 0;
};

// Keeps literals from being taken for ids: an index of 7 in a CompositeExtract would otherwise
// count as a use of the global with id 7. The min with count keeps the range inside a short
// instruction. Result types and result ids may fall in the range; they are never ids of globals.
IdWords IdWordsOf(uint32_t opcode, uint32_t count)
{
    switch (opcode)
    {
        case SpvOpLine:
        case SpvOpSelectionMerge:
            // One id, the file or the merge block; line numbers or control bits follow.
            return {1, std::min(count, 2u), 0};
        case SpvOpLoad:
            // The pointer alone; memory operands follow.
            return {3, std::min(count, 4u), 0};
        case SpvOpStore:
        case SpvOpCopyMemory:
        case SpvOpLoopMerge:
        case SpvOpSwitch:
            // Two ids each, such as pointer and value of a store, or selector and default label of
            // a switch, before masks or case values.
            return {1, std::min(count, 3u), 0};
        case SpvOpCopyMemorySized:
        case SpvOpBranchConditional:
            // Three ids: target, source and size, or the condition and both labels; branch weights
            // may follow.
            return {1, std::min(count, 4u), 0};
        case SpvOpVariable:
            // Only the optional initialiser; word 3 is the storage class.
            return {4, count, 0};
        case SpvOpCompositeExtract:
            return {3, std::min(count, 4u), 0};
        case SpvOpCompositeInsert:
        case SpvOpVectorShuffle:
            // The two composites or vectors; the rest are literal indices.
            return {3, std::min(count, 5u), 0};
        case SpvOpExtInst:
            return {3, count, 4};  // the instruction's number in its set
        case SpvOpImageWrite:
            return {1, count, 4};  // image operands
        case SpvOpImageSampleImplicitLod:
        case SpvOpImageSampleExplicitLod:
        case SpvOpImageSampleProjImplicitLod:
        case SpvOpImageSampleProjExplicitLod:
        case SpvOpImageFetch:
        case SpvOpImageRead:
        case SpvOpImageSparseSampleImplicitLod:
        case SpvOpImageSparseSampleExplicitLod:
        case SpvOpImageSparseSampleProjImplicitLod:
        case SpvOpImageSparseSampleProjExplicitLod:
        case SpvOpImageSparseFetch:
        case SpvOpImageSparseRead:
            // The image operand mask, after result type, result id, image and coordinate.
            return {1, count, 5};
        case SpvOpImageSampleDrefImplicitLod:
        case SpvOpImageSampleDrefExplicitLod:
        case SpvOpImageSampleProjDrefImplicitLod:
        case SpvOpImageSampleProjDrefExplicitLod:
        case SpvOpImageGather:
        case SpvOpImageDrefGather:
        case SpvOpImageSparseSampleDrefImplicitLod:
        case SpvOpImageSparseSampleDrefExplicitLod:
        case SpvOpImageSparseSampleProjDrefImplicitLod:
        case SpvOpImageSparseSampleProjDrefExplicitLod:
        case SpvOpImageSparseGather:
        case SpvOpImageSparseDrefGather:
            // A depth reference or gather component comes before the mask here and moves it one
            // word on.
            return {1, count, 6};
        default:
            return {1, count, 0};
    }
}

}  // namespace

bool SpirvModuleScan::Read(const std::vector<uint32_t>& words)
{
    *this = SpirvModuleScan{};
    // A module starts with a header of five words; its instructions follow.
    if (words.size() < 5)
    {
        return false;
    }
    for (size_t pos = 5; pos < words.size();)
    {
        const uint32_t count = words[pos] >> 16;
        // A count of zero would never advance the loop, and one past the end would read outside
        // the vector. On false, what was read up to here stays in the scan.
        if (count == 0 || count > words.size() - pos)
        {
            return false;
        }
        const uint32_t* in = words.data() + pos;
        const uint32_t opcode = in[0] & 0xFFFF;
        if (opcode == SpvOpFunction && count >= 3)
        {
            function_ = in[2];
            // Makes an entry even for a function that touches no global and calls nothing.
            reach_[function_];
        }
        else if (opcode == SpvOpFunctionEnd)
        {
            // Zero is no valid id, so it marks code outside functions.
            function_ = 0;
        }
        else if (function_ == 0)
        {
            ReadDeclaration(in, count, opcode);
        }
        else
        {
            ReadFunctionCode(in, count, opcode);
        }
        pos += count;
    }
    return true;
}

// Instructions too short for their operands are passed over, here and in the other readers, rather
// than failing the scan.
void SpirvModuleScan::ReadDeclaration(const uint32_t* in, uint32_t count, uint32_t opcode)
{
    switch (opcode)
    {
        case SpvOpName:
            if (count >= 3)
            {
                names_[in[1]] = SpirvLiteral(in + 2, count - 2);
            }
            break;
        case SpvOpMemberName:
            if (count >= 4)
            {
                memberNames_[MemberKey(in[1], in[2])] = SpirvLiteral(in + 3, count - 3);
            }
            break;
        case SpvOpEntryPoint:
            if (count >= 3)
            {
                entryPoints_.push_back(in[2]);
                // With several entry points the first one's model is kept, while UsedGlobals
                // starts from all of them.
                if (!executionModel_)
                {
                    executionModel_ = in[1];
                }
            }
            break;
        case SpvOpDecorate:
            if (count >= 3)
            {
                decorations_.insert(MemberKey(in[1], in[2]));
                if (in[2] == SpvDecorationBinding && count >= 4)
                {
                    bindings_[in[1]] = in[3];
                }
                if (in[2] == SpvDecorationBuiltIn && count >= 4)
                {
                    builtIns_[in[1]] = in[3];
                }
                if (in[2] == SpvDecorationLocation && count >= 4)
                {
                    locations_[in[1]] = in[3];
                }
            }
            break;
        case SpvOpDecorateId:
            // The operand, not the decorated id, is the counter buffer, so that is what is
            // recorded.
            if (count >= 4 && in[2] == SpvDecorationHlslCounterBufferGOOGLE)
            {
                counters_.insert(in[3]);
            }
            break;
        case SpvOpMemberDecorate:
            // Must be known before the structure's type is read, since Struct lays the member out
            // by it.
            if (count >= 4 && in[3] == SpvDecorationRowMajor)
            {
                rowMajor_.insert(MemberKey(in[1], in[2]));
            }
            if (count >= 4 && in[3] == SpvDecorationNonWritable)
            {
                nonWritable_.insert(MemberKey(in[1], in[2]));
            }
            break;
        case SpvOpConstant:
        case SpvOpSpecConstant:
            if (count >= 4)
            {
                // Wide values come low word first: words 0 and 1 give 4294967296. Array lengths
                // are looked up here. For a specialisation constant this is its default value.
                integers_[in[2]] = count >= 5 ? (uint64_t{in[4]} << 32 | in[3]) : in[3];
                // The literal words stay in the module; only a pointer and a count are kept.
                constants_[in[2]] = {opcode, in[1], in + 3, count - 3};
            }
            break;
        case SpvOpConstantTrue:
        case SpvOpConstantFalse:
        case SpvOpSpecConstantTrue:
        case SpvOpSpecConstantFalse:
        case SpvOpConstantNull:
        case SpvOpConstantComposite:
        case SpvOpSpecConstantComposite:
            if (count >= 3)
            {
                // For composites the operands are ids of other constants; for true, false and null
                // there are none.
                constants_[in[2]] = {opcode, in[1], in + 3, count - 3};
            }
            break;
        case SpvOpVariable:
            if (count >= 4)
            {
                AddVariable(in, count);
                globals_.insert(in[2]);
                // The highest global id lets ReadFunctionCode rule out larger ids without a set
                // lookup.
                lastGlobal_ = std::max(lastGlobal_, in[2]);
            }
            break;
        default:
            ReadType(in, count, opcode);
            break;
    }
}

void SpirvModuleScan::AddVariable(const uint32_t* in, uint32_t count)
{
    const auto pointee = pointees_.find(in[1]);
    // The pointee is 0 when the pointer type is unknown, and function_ is 0 for a global.
    variables_.push_back({in[2], pointee != pointees_.end() ? pointee->second : 0, in[3], function_});
    storage_[in[2]] = in[3];
    // A variable is its own root; pointers derived from it are traced back to this id.
    roots_[in[2]] = in[2];
    if (count >= 5)
    {
        // An initialiser sets the whole variable, so it counts like a whole store.
        uses_[in[2]].wholeStores.push_back(OriginOf(in[4]));  // its initialiser
    }
}

void SpirvModuleScan::ReadType(const uint32_t* in, uint32_t count, uint32_t opcode)
{
    switch (opcode)
    {
        case SpvOpTypeBool:
            if (count >= 2)
            {
                SpirvType scalar;
                scalar.kind = SpirvType::Kind::Scalar;
                // Only the kind is set: SPIR-V gives a bool no storage size.
                types_[in[1]] = scalar;
            }
            break;
        case SpvOpTypeInt:
        case SpvOpTypeFloat:
            if (count >= 3)
            {
                SpirvType scalar;
                scalar.kind = SpirvType::Kind::Scalar;
                // The width comes in bits: 32 gives 4 bytes. The lower bound of 1 keeps sizes and
                // alignments above zero.
                scalar.scalarBytes = std::max<uint64_t>(in[2] / 8, 1);
                // Index 0 of size and align is the layout with column-major matrices, 1 that with
                // row-major ones. They differ only for types that hold a matrix outside a
                // structure.
                scalar.size[0] = scalar.size[1] = scalar.scalarBytes;
                scalar.align[0] = scalar.align[1] = scalar.scalarBytes;
                // A constant word holds at least 32 bits.
                scalar.sharedBytes = std::max<uint64_t>(scalar.scalarBytes, 4);
                types_[in[1]] = scalar;
            }
            break;
        case SpvOpTypeVector:
            if (count >= 4)
            {
                const SpirvType& component = Type(in[2]);
                SpirvType vector;
                vector.kind = SpirvType::Kind::Vector;
                vector.components = in[3];
                vector.scalarBytes = component.scalarBytes;
                // Three floats: size 12, alignment 16, so a following float can still use the last
                // 4 bytes.
                vector.size[0] = vector.size[1] = SaturatingMul(in[3], component.scalarBytes);
                vector.align[0] = vector.align[1] = VectorAlign(in[3], component.scalarBytes);
                vector.sharedBytes = SaturatingMul(in[3], component.sharedBytes);
                types_[in[1]] = vector;
            }
            break;
        case SpvOpTypeMatrix:
            if (count >= 4)
            {
                // A matrix of `columns` column vectors: std140 stores each column (or each row, for a
                // RowMajor member) as an array element; as a temporary each column takes a register.
                const SpirvType& column = Type(in[2]);
                const uint32_t columns = in[3];
                SpirvType matrix;
                matrix.kind = SpirvType::Kind::Matrix;
                // Four columns of three floats: by columns 4 strides of 16, 64 bytes; by rows 3
                // strides of 16, 48 bytes. Registers are 4 either way.
                const uint64_t byColumns = VectorStride(column.components, column.scalarBytes);
                const uint64_t byRows = VectorStride(columns, column.scalarBytes);
                matrix.size[0] = SaturatingMul(columns, byColumns);
                matrix.align[0] = byColumns;
                matrix.size[1] = SaturatingMul(column.components, byRows);
                matrix.align[1] = byRows;
                matrix.registers = columns;
                matrix.scalarBytes = column.scalarBytes;
                matrix.sharedBytes = SaturatingMul(columns, column.sharedBytes);
                types_[in[1]] = matrix;
            }
            break;
        case SpvOpTypeImage:
            if (count >= 9)
            {
                SpirvType image;
                image.kind = SpirvType::Kind::Image;
                image.imageSampled = in[7];
                image.imageDim = in[3];
                types_[in[1]] = image;
            }
            break;
        case SpvOpTypeSampler:
        case SpvOpTypeSampledImage:
            if (count >= 2)
            {
                SpirvType sampler;
                sampler.kind =
                    opcode == SpvOpTypeSampler ? SpirvType::Kind::Sampler : SpirvType::Kind::SampledImage;
                types_[in[1]] = sampler;
            }
            break;
        case SpvOpTypeArray:
            if (count >= 4)
            {
                // SPIR-V gives the length as the id of a constant, not as a number.
                const auto length = integers_.find(in[3]);
                // A length no constant gives cannot be bounded: it counts as beyond every limit.
                types_[in[1]] = Array(in[2], length != integers_.end() ? length->second : SaturatedCount);
            }
            break;
        case SpvOpTypeRuntimeArray:
            if (count >= 3)
            {
                // Laid out with length 0, so it adds no bytes to a structure that ends in it; the
                // length set afterwards marks it as unbounded.
                SpirvType array = Array(in[2], 0);
                array.kind = SpirvType::Kind::RuntimeArray;
                array.length = SaturatedCount;
                types_[in[1]] = array;
            }
            break;
        case SpvOpTypeStruct:
            if (count >= 2)
            {
                Struct(in[1], in + 2, count - 2);
            }
            break;
        case SpvOpTypePointer:
            if (count >= 4)
            {
                // Pointers get no entry in types_, only the type they point to.
                pointees_[in[1]] = in[3];
            }
            break;
        default:
            break;
    }
}

// Each element starts on a register in std140: three floats have a stride of 16 and take 48 bytes,
// but only 12 in sharedBytes, which has no padding. Both matrix orders are worked out because the
// choice is made later, by the member that holds the array.
SpirvType SpirvModuleScan::Array(uint32_t elementType, uint64_t length) const
{
    const SpirvType& element = Type(elementType);
    SpirvType array;
    array.kind = SpirvType::Kind::Array;
    for (int order = 0; order < 2; ++order)
    {
        const uint64_t stride =
            SaturatingRoundUp(SaturatingRoundUp(element.size[order], element.align[order]), RegisterBytes);
        array.size[order] = SaturatingMul(length, stride);
        array.align[order] = SaturatingRoundUp(element.align[order], RegisterBytes);
    }
    array.registers = SaturatingMul(length, element.registers);
    array.sharedBytes = SaturatingMul(length, element.sharedBytes);
    array.hasArray = true;
    array.elementType = elementType;
    array.length = length;
    return array;
}

void SpirvModuleScan::Struct(uint32_t id, const uint32_t* members, uint32_t count)
{
    SpirvType structure;
    structure.kind = SpirvType::Kind::Struct;
    structure.registers = 0;
    structure.sharedBytes = 0;
    uint64_t align = RegisterBytes;
    uint64_t cursor = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpirvType& member = Type(members[i]);
        // RowMajor is set on the member, also when the matrix lies inside an array, so the order
        // is chosen here and both layouts of the structure come out equal.
        const int order = rowMajor_.contains(MemberKey(id, i)) ? 1 : 0;
        // A float followed by a float3: the cursor goes to 4, is rounded up to 16 and ends at 28,
        // so the structure takes 32. The other way round the float fits at 12 and the structure
        // takes 16.
        cursor = SaturatingAdd(SaturatingRoundUp(cursor, member.align[order]), member.size[order]);
        align = std::max(align, SaturatingRoundUp(member.align[order], RegisterBytes));
        structure.registers = SaturatingAdd(structure.registers, member.registers);
        structure.sharedBytes = SaturatingAdd(structure.sharedBytes, member.sharedBytes);
        structure.hasArray = structure.hasArray || member.hasArray;
    }
    structure.size[0] = structure.size[1] = SaturatingRoundUp(cursor, align);
    structure.align[0] = structure.align[1] = align;
    structure.members.assign(members, members + count);
    types_[id] = std::move(structure);
}

// Constants are recognised by id; other values only if ReadFunctionCode noted where they came
// from. The default origin stands for the rest.
SpirvOrigin SpirvModuleScan::OriginOf(uint32_t value) const
{
    if (constants_.contains(value))
    {
        return {SpirvOrigin::Kind::Constant, value};
    }
    const auto found = origins_.find(value);
    return found != origins_.end() ? found->second : SpirvOrigin{};
}

uint32_t SpirvModuleScan::RootOf(uint32_t pointer) const
{
    // Zero means the id leads to no variable or parameter that is being followed.
    const auto found = roots_.find(pointer);
    return found != roots_.end() ? found->second : 0;
}

void SpirvModuleScan::ReadFunctionCode(const uint32_t* in, uint32_t count, uint32_t opcode)
{
    const IdWords ids = IdWordsOf(opcode, count);
    // Runs before the switch, whose cases mostly return, so a global counts as reached by any
    // instruction that names it.
    for (uint32_t i = ids.first; i < ids.end; ++i)
    {
        if (i != ids.literal && in[i] <= lastGlobal_ && globals_.contains(in[i]))
        {
            reach_[function_].globals.insert(in[i]);
        }
    }
    // What is read or written through the pointers the instructions take, and where values that hold an
    // array come from (only those can be an array's copy).
    switch (opcode)
    {
        case SpvOpVariable:
            if (count >= 4)
            {
                AddVariable(in, count);
            }
            return;
        case SpvOpFunctionParameter:
            if (count >= 3)
            {
                parameters_.insert(in[2]);
                // Kept in order, so an argument's position in handedTo finds its parameter here.
                functionParameters_[function_].push_back(in[2]);
                // A parameter is its own root too, but gets no storage class; that is how the
                // access chain test below tells it from a variable.
                roots_[in[2]] = in[2];
            }
            return;
        case SpvOpLoad:
            if (count >= 4 && Type(in[1]).hasArray)
            {
                if (const uint32_t root = RootOf(in[3]))
                {
                    // Names the whole variable even when the load went through a pointer to a part
                    // of it.
                    origins_[in[2]] = {SpirvOrigin::Kind::Load, root};
                }
            }
            return;
        case SpvOpStore:
            if (count >= 3)
            {
                const uint32_t root = RootOf(in[1]);
                if (root == 0)
                {
                    return;
                }
                // A pointer other than the variable's own id leads to a part of it, or is a copy
                // of the pointer and is treated the same.
                if (in[1] != root)
                {
                    uses_[root].partlyWritten = true;
                    return;
                }
                const SpirvOrigin value = OriginOf(in[2]);
                uses_[root].wholeStores.push_back(value);
                if (value.kind == SpirvOrigin::Kind::Load)
                {
                    // Records the copy from the source's side too, so it can be followed in both
                    // directions.
                    uses_[value.id].copiedInto.push_back(root);
                }
            }
            return;
        case SpvOpCopyObject:
        case SpvOpCompositeExtract:
            if (count >= 4)
            {
                if (const uint32_t root = RootOf(in[3]))
                {
                    roots_[in[2]] = root;  // a copy of a pointer (a composite holds none)
                }
                else if (Type(in[1]).hasArray)
                {
                    // An array taken out of a loaded or returned composite has the origin of that
                    // composite.
                    origins_[in[2]] = OriginOf(in[3]);
                }
            }
            return;
        case SpvOpFunctionCall:
            if (count >= 4)
            {
                if (Type(in[1]).hasArray)
                {
                    // The origin is the called function; its own return values are found through
                    // Returns.
                    origins_[in[2]] = {SpirvOrigin::Kind::Call, in[3]};
                }
                reach_[function_].callees.push_back(in[3]);
                for (uint32_t i = 4; i < count; ++i)
                {
                    if (const uint32_t root = RootOf(in[i]))
                    {
                        // A whole variable handed over is the parameter itself once the call is inlined;
                        // a part of one, the callee may write through.
                        SpirvVariableUse& use = uses_[root];
                        (in[i] == root ? use.callArgument : use.partlyWritten) = true;
                        if (in[i] == root)
                        {
                            // Arguments start at word 4, so the first has position 0, matching
                            // Parameters.
                            use.handedTo.emplace_back(in[3], i - 4);
                        }
                    }
                }
            }
            return;
        case SpvOpReturnValue:
            if (count >= 2)
            {
                // One entry for each return statement, so a function may have several origins.
                returns_[function_].push_back(OriginOf(in[1]));
            }
            return;
        default:
            break;
    }
    if (IsAccessChain(opcode))
    {
        // A part of a shader's own variable or of a parameter may be written through; a part of a resource
        // matters only where it holds an array to be copied.
        const uint32_t root = count >= 4 ? RootOf(in[3]) : 0;
        const auto pointee = pointees_.find(in[1]);
        const std::optional<uint32_t> storage = StorageOf(root);
        // The base may itself be the result of a chain: its root was recorded then, so nested
        // chains lead back to the same variable.
        if (root != 0 &&
            (!storage || *storage == SpvStorageClassFunction || *storage == SpvStorageClassPrivate ||
             (pointee != pointees_.end() && Type(pointee->second).hasArray)))
        {
            roots_[in[2]] = root;
        }
        return;
    }
    if (!MayTakePointer(opcode))
    {
        return;
    }
    // Any other instruction taking a pointer (an atomic, a copy of memory) may write through it.
    for (uint32_t i = ids.first; i < ids.end; ++i)
    {
        if (i != ids.literal)
        {
            if (const uint32_t root = RootOf(in[i]); root != 0 && storage_.contains(root))
            {
                uses_[root].partlyWritten = true;
            }
        }
    }
}

const SpirvType& SpirvModuleScan::Type(uint32_t id) const
{
    // A shared default lets callers read an unknown type without a check.
    static const SpirvType unknown;
    const auto found = types_.find(id);
    return found != types_.end() ? found->second : unknown;
}

std::string SpirvModuleScan::NameOf(uint32_t id) const
{
    const auto found = names_.find(id);
    // An id with no name, or an empty one, shows as its number: "%12".
    return found != names_.end() && !found->second.empty() ? found->second : "%" + std::to_string(id);
}

std::string SpirvModuleScan::MemberName(uint32_t structure, uint32_t member) const
{
    const auto found = memberNames_.find(MemberKey(structure, member));
    // The fallback is the member's position: "#2" is the third member.
    return found != memberNames_.end() && !found->second.empty() ? found->second
                                                                 : "#" + std::to_string(member);
}

bool SpirvModuleScan::HasDecoration(uint32_t id, uint32_t decoration) const
{
    return decorations_.contains(MemberKey(id, decoration));
}

std::optional<uint32_t> SpirvModuleScan::Binding(uint32_t id) const
{
    const auto found = bindings_.find(id);
    // An empty result differs from binding 0, which is a valid slot.
    return found != bindings_.end() ? std::optional(found->second) : std::nullopt;
}

std::optional<uint32_t> SpirvModuleScan::Location(uint32_t id) const
{
    const auto found = locations_.find(id);
    return found != locations_.end() ? std::optional(found->second) : std::nullopt;
}

bool SpirvModuleScan::MemberRowMajor(uint32_t structure, uint32_t member) const
{
    return rowMajor_.contains(MemberKey(structure, member));
}

bool SpirvModuleScan::MemberNonWritable(uint32_t structure, uint32_t member) const
{
    return nonWritable_.contains(MemberKey(structure, member));
}

const SpirvVariableUse& SpirvModuleScan::Use(uint32_t variable) const
{
    static const SpirvVariableUse none;
    const auto found = uses_.find(variable);
    return found != uses_.end() ? found->second : none;
}

const std::vector<SpirvOrigin>& SpirvModuleScan::Returns(uint32_t function) const
{
    static const std::vector<SpirvOrigin> none;
    const auto found = returns_.find(function);
    return found != returns_.end() ? found->second : none;
}

const std::vector<uint32_t>& SpirvModuleScan::Parameters(uint32_t function) const
{
    static const std::vector<uint32_t> none;
    const auto found = functionParameters_.find(function);
    return found != functionParameters_.end() ? found->second : none;
}

std::optional<uint32_t> SpirvModuleScan::BuiltIn(uint32_t id) const
{
    const auto found = builtIns_.find(id);
    return found != builtIns_.end() ? std::optional(found->second) : std::nullopt;
}

std::optional<uint32_t> SpirvModuleScan::StorageOf(uint32_t id) const
{
    const auto found = storage_.find(id);
    // Parameters have no entry, so they give nothing here, as an unknown id does.
    return found != storage_.end() ? std::optional(found->second) : std::nullopt;
}

// Follows calls from the entry points and joins the globals each reached function names. A global
// named only in a function that nothing calls is left out.
std::unordered_set<uint32_t> SpirvModuleScan::UsedGlobals() const
{
    std::unordered_set<uint32_t> used;
    std::unordered_set<uint32_t> visited;
    std::deque<uint32_t> pending(entryPoints_.begin(), entryPoints_.end());
    while (!pending.empty())
    {
        const uint32_t function = pending.front();
        pending.pop_front();
        const auto reach = reach_.find(function);
        // The visited set makes a function called from several places count once and ends the walk
        // on call cycles; an id with no function is skipped.
        if (!visited.insert(function).second || reach == reach_.end())
        {
            continue;
        }
        used.insert(reach->second.globals.begin(), reach->second.globals.end());
        pending.insert(pending.end(), reach->second.callees.begin(), reach->second.callees.end());
    }
    return used;
}

uint32_t SpirvModuleScan::ConstantType(uint32_t id) const
{
    const auto found = constants_.find(id);
    // Zero when the id is no constant.
    return found != constants_.end() ? found->second.type : 0;
}

std::optional<std::vector<uint32_t>> SpirvModuleScan::ConstantWords(uint32_t id, size_t limit) const
{
    std::vector<uint32_t> words;
    // Words gathered before a failure are dropped, so the caller gets the whole constant or
    // nothing.
    if (!ConstantWordsInto(id, limit, 0, &words))
    {
        return std::nullopt;
    }
    return words;
}

// Flattens a constant depth first, in member order, appending to out; limit applies to the total
// in out, not to this constant alone.
bool SpirvModuleScan::ConstantWordsInto(uint32_t id, size_t limit, int depth,
                                        std::vector<uint32_t>* out) const
{
    const auto found = constants_.find(id);
    // Constants nest no deeper than their types, which a module keeps shallow.
    if (found == constants_.end() || depth > 64)
    {
        return false;
    }
    const Constant& constant = found->second;
    switch (constant.opcode)
    {
        case SpvOpConstantTrue:
        case SpvOpSpecConstantTrue:
            // A bool takes a whole word.
            out->push_back(1);
            break;
        case SpvOpConstantFalse:
        case SpvOpSpecConstantFalse:
            out->push_back(0);
            break;
        case SpvOpConstantNull:
        {
            // A null names only its type, so its size comes from there: a null of four floats has
            // 16 bytes and gives 4 zero words.
            const uint64_t words = Type(constant.type).sharedBytes / 4;
            // Checked before the resize, because a huge array's size may be saturated. With a
            // limit of 8 and 6 words present, 2 fit and 4 are refused; the min keeps the
            // subtraction from wrapping.
            if (words > limit - std::min(limit, out->size()))
            {
                return false;
            }
            out->resize(out->size() + words, 0);
            break;
        }
        case SpvOpConstantComposite:
        case SpvOpSpecConstantComposite:
            for (uint32_t i = 0; i < constant.count; ++i)
            {
                if (!ConstantWordsInto(constant.operands[i], limit, depth + 1, out))
                {
                    return false;
                }
            }
            break;
        default:
            // A scalar's literal words as they stand: one up to 32 bits, two for 64.
            out->insert(out->end(), constant.operands, constant.operands + constant.count);
            break;
    }
    // Tested at every level, so a large composite stops at the first part that goes over the
    // limit.
    return out->size() <= limit;
}

}  // namespace Kiv::GpuShader
