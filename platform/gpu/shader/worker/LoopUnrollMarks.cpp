/*
 * Marks loops for unrolling so that sampler and texture arrays indexed by a loop counter can come
 * down to constant indices. One forward reading of the SPIR-V module records types, constants,
 * blocks, loops and the array reads at a variable index. Then the iterations of each loop around
 * such a read are counted from its counter. Only when every read qualifies are the loop control
 * words rewritten in place; otherwise the module stays untouched and the result is false.
 */
#include "platform/gpu/shader/worker/LoopUnrollMarks.h"

#include <spirv_cross/spirv.h>

#include <cstddef>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/gpu/shader/SamplerArraySplit.h"

namespace Kiv::GpuShader
{
namespace
{

// A SPIR-V module opens with five header words; the first instruction follows them.
constexpr size_t HeaderWords = 5;
constexpr uint32_t UnrollBit = SpvLoopControlUnrollMask;
constexpr uint32_t DontUnrollBit = SpvLoopControlDontUnrollMask;
// Stands for any count past the limit, so counting and multiplying can stop here.
constexpr uint64_t TooMany = SamplerArraySplit::MaxUnrolledIterations + 1;

struct Loop
{
    uint32_t header = 0;
    uint32_t merge = 0;
    // An index rather than a pointer, since the reader sees the words as const and Apply writes
    // them through its own vector.
    size_t controlWord = 0;  // the merge instruction's loop control, in the module's words
};

struct Branch
{
    uint32_t block = 0;
    uint32_t condition = 0;
    uint32_t whenTrue = 0;
    uint32_t whenFalse = 0;
};

// The ten integer comparisons have consecutive opcodes, 170 to 179, so a range test covers them;
// the floating-point ones come after.
bool IsComparison(uint32_t opcode)
{
    return opcode >= SpvOpIEqual && opcode <= SpvOpSLessThanEqual;
}

// Signedness belongs to the opcode, not to the operands: 0xFFFFFFFF is less than 0 for
// SpvOpSLessThan, being -1, but not for SpvOpULessThan.
bool Compare(uint32_t opcode, uint32_t a, uint32_t b)
{
    const auto sa = static_cast<int32_t>(a);
    const auto sb = static_cast<int32_t>(b);
    switch (opcode)
    {
        case SpvOpIEqual:
            return a == b;
        case SpvOpINotEqual:
            return a != b;
        case SpvOpUGreaterThan:
            return a > b;
        case SpvOpSGreaterThan:
            return sa > sb;
        case SpvOpUGreaterThanEqual:
            return a >= b;
        case SpvOpSGreaterThanEqual:
            return sa >= sb;
        case SpvOpULessThan:
            return a < b;
        case SpvOpSLessThan:
            return sa < sb;
        case SpvOpULessThanEqual:
            return a <= b;
        case SpvOpSLessThanEqual:
            return sa <= sb;
        default:
            return false;
    }
}

// The loops, blocks and reads of one module, as far as marking needs them.
class ModuleLoops
{
public:
    explicit ModuleLoops(const std::vector<uint32_t>& words) : words_(words) {}

    bool Read();
    // The loops to mark, or nothing when a read cannot be brought to constant indices by unrolling.
    std::optional<std::set<size_t>> LoopsToUnroll() const;
    const std::vector<Loop>& Loops() const { return loops_; }

private:
    void ReadInstruction(size_t at, uint32_t opcode, uint32_t count);
    bool Contains(const Loop& loop, uint32_t block) const;
    // How many times the loop's body runs: at most MaxUnrolledIterations, TooMany past that, or nothing
    // when it cannot be counted.
    std::optional<uint64_t> Iterations(const Loop& loop) const;
    const uint32_t* At(uint32_t id, uint32_t opcode) const;

    const std::vector<uint32_t>& words_;
    std::unordered_set<uint32_t> opaque_;               // sampler and texture types
    std::unordered_map<uint32_t, uint32_t> arrays_;     // array type -> element type
    std::unordered_map<uint32_t, uint32_t> pointees_;   // pointer type -> pointee
    std::unordered_set<uint32_t> samplerArrays_;        // variables
    std::unordered_map<uint32_t, uint32_t> constants_;  // 32-bit integer constants
    std::unordered_map<uint32_t, size_t> order_;        // block -> its place in the module
    std::unordered_map<uint32_t, size_t> definitions_;  // value -> its instruction's first word
    std::unordered_map<uint32_t, uint32_t> blockOf_;    // value -> the block that defines it
    std::vector<Loop> loops_;
    std::vector<Branch> branches_;
    // A block with two such reads appears twice.
    std::vector<uint32_t> variableReads_;  // the blocks of reads at an index that is no constant
    // The block being read, set by the latest label.
    uint32_t block_ = 0;
};

bool ModuleLoops::Read()
{
    for (size_t at = HeaderWords; at < words_.size();)
    {
        const uint32_t count = words_[at] >> 16;
        // A zero count would never advance, and one larger than the rest would read past the end.
        if (count == 0 || count > words_.size() - at)
        {
            return false;
        }
        ReadInstruction(at, words_[at] & 0xFFFF, count);
        at += count;
    }
    return true;
}

// Works in a single pass because SPIR-V puts types and constants before the variables and function
// bodies that use them. Word 0 holds the opcode and length, so in[1] is the first operand.
void ModuleLoops::ReadInstruction(size_t at, uint32_t opcode, uint32_t count)
{
    const uint32_t* in = words_.data() + at;
    // Every instruction read below has at least four words but a sampler type and a label; a shorter one
    // is no instruction that matters here.
    if (count < ((opcode == SpvOpTypeSampler || opcode == SpvOpLabel) ? 2u : 4u))
    {
        return;
    }
    switch (opcode)
    {
        case SpvOpTypeSampler:
            opaque_.insert(in[1]);
            return;
        case SpvOpTypeImage:
            // Textures read through a view; views written keep their registers as image units.
            if (count >= 9 && in[7] != 2)
            {
                // Word 7 is the image's Sampled operand, where 2 means a storage image.
                opaque_.insert(in[1]);
            }
            return;
        case SpvOpTypeArray:
            arrays_[in[1]] = in[2];
            return;
        case SpvOpTypePointer:
            pointees_[in[1]] = in[3];
            return;
        case SpvOpConstant:
            // Four words mean a one-word value. A 64-bit constant takes five and is left out, as
            // are specialization constants, which have another opcode.
            if (count == 4)
            {
                constants_[in[2]] = in[3];
            }
            return;
        case SpvOpVariable:
        {
            // Follows pointer to array to element. The element itself must be opaque, so an array
            // of arrays is not recorded.
            const auto pointee = pointees_.find(in[1]);
            const auto array = pointee != pointees_.end() ? arrays_.find(pointee->second) : arrays_.end();
            if (array != arrays_.end() && opaque_.contains(array->second))
            {
                samplerArrays_.insert(in[2]);
            }
            return;
        }
        case SpvOpLabel:
            block_ = in[1];
            // The right side of an assignment is evaluated first, so the first block gets place 0,
            // not 1.
            order_[block_] = order_.size();
            return;
        case SpvOpLoopMerge:
            // Word 1 is the merge block, word 2 the continue block and word 3 the loop control.
            loops_.push_back({block_, in[1], at + 3});
            return;
        case SpvOpBranchConditional:
            branches_.push_back({block_, in[1], in[2], in[3]});
            return;
        case SpvOpAccessChain:
        case SpvOpInBoundsAccessChain:
            // Word 3 is the variable and word 4 the first index, the one that picks the array
            // element.
            if (count >= 5 && samplerArrays_.contains(in[3]) && !constants_.contains(in[4]))
            {
                variableReads_.push_back(block_);
            }
            return;
        default:
            break;
    }
    if ((opcode == SpvOpPhi || opcode == SpvOpIAdd || opcode == SpvOpISub || IsComparison(opcode)) &&
        count >= 3)
    {
        definitions_[in[2]] = at;
        blockOf_[in[2]] = block_;
    }
}

// Goes by the blocks' places in the module, header included and merge excluded: with the header at
// 4 and the merge at 9, blocks 4 to 8 are inside. An id without a label is outside. It needs the
// finished reading, since the merge block comes after the header.
bool ModuleLoops::Contains(const Loop& loop, uint32_t block) const
{
    const auto header = order_.find(loop.header);
    const auto merge = order_.find(loop.merge);
    const auto place = order_.find(block);
    return header != order_.end() && merge != order_.end() && place != order_.end() &&
           header->second <= place->second && place->second < merge->second;
}

// The first word of the instruction defining this value, or null when it was not recorded or has
// another opcode.
const uint32_t* ModuleLoops::At(uint32_t id, uint32_t opcode) const
{
    const auto found = definitions_.find(id);
    if (found == definitions_.end() || (words_[found->second] & 0xFFFF) != opcode)
    {
        return nullptr;
    }
    return words_.data() + found->second;
}

// Counts by stepping the counter through its values. For a counter from 0, step 1, that stays
// while less than 4, the test holds for 0, 1, 2 and 3 and fails at 4, which gives 4.
std::optional<uint64_t> ModuleLoops::Iterations(const Loop& loop) const
{
    // The loop's test: the first branch inside it that can leave it, comparing the counter the header
    // keeps with a constant.
    const Branch* test = nullptr;
    for (const Branch& branch : branches_)
    {
        if (Contains(loop, branch.block) && (branch.whenTrue == loop.merge || branch.whenFalse == loop.merge))
        {
            test = &branch;
            break;
        }
    }
    const auto condition = test ? definitions_.find(test->condition) : definitions_.end();
    // Five words are the opcode, type, result and two operands.
    if (condition == definitions_.end() || !IsComparison(words_[condition->second] & 0xFFFF) ||
        (words_[condition->second] >> 16) != 5)
    {
        return std::nullopt;
    }
    const uint32_t* compare = words_.data() + condition->second;
    // The constant may stand on either side, as in i < 4 or 4 > i; the order is kept for the
    // evaluation below.
    const bool counterFirst = !constants_.contains(compare[3]);
    const uint32_t counter = counterFirst ? compare[3] : compare[4];
    const auto bound = constants_.find(counterFirst ? compare[4] : compare[3]);
    const uint32_t* phi = At(counter, SpvOpPhi);
    // Seven words make a phi with exactly two incoming values. The null test must precede
    // blockOf_.at, which would throw for a value never recorded.
    if (bound == constants_.end() || phi == nullptr || blockOf_.at(counter) != loop.header ||
        (phi[0] >> 16) != 7)
    {
        return std::nullopt;
    }
    // Two ways in: the first value from before the loop, the next from inside it (its continue block), the
    // counter plus or minus a constant.
    const bool entryFirst = !Contains(loop, phi[4]);
    // Words 3 and 5 of the phi are the values, words 4 and 6 the blocks they arrive from.
    const uint32_t entry = entryFirst ? phi[4] : phi[6];
    const uint32_t back = entryFirst ? phi[6] : phi[4];
    const auto first = constants_.find(entryFirst ? phi[3] : phi[5]);
    const uint32_t next = entryFirst ? phi[5] : phi[3];
    const uint32_t* step = At(next, SpvOpIAdd);
    step = step ? step : At(next, SpvOpISub);
    if (Contains(loop, entry) || !Contains(loop, back) || first == constants_.end() || step == nullptr ||
        (step[0] >> 16) != 5)
    {
        return std::nullopt;
    }
    const bool add = (step[0] & 0xFFFF) == SpvOpIAdd;
    // An addition may have the counter on either side, but a subtraction only on the left: 4 - i
    // is not a constant step.
    const auto amount = step[3] == counter          ? constants_.find(step[4])
                        : add && step[4] == counter ? constants_.find(step[3])
                                                    : constants_.end();
    if (amount == constants_.end())
    {
        return std::nullopt;
    }
    const uint32_t opcode = compare[0] & 0xFFFF;
    const bool leavesWhenTrue = test->whenTrue == loop.merge;
    // Unsigned arithmetic wraps as SPIR-V integers do. Counting down from 3 while signed i >= 0,
    // the value after 0 is 0xFFFFFFFF, read as -1, and the result is 4; the unsigned test would
    // always hold and end in TooMany.
    uint32_t value = first->second;
    for (uint64_t runs = 0; runs < TooMany; ++runs)
    {
        const bool holds =
            counterFirst ? Compare(opcode, value, bound->second) : Compare(opcode, bound->second, value);
        // The loop is left when the comparison's outcome is the one that branches to the merge
        // block.
        if (holds == leavesWhenTrue)
        {
            return runs;
        }
        value = add ? value + amount->second : value - amount->second;
    }
    return TooMany;
}

// Nested loops multiply: a read inside loops of 4 and 8 iterations counts as 32. One read that
// fails discards the whole result.
std::optional<std::set<size_t>> ModuleLoops::LoopsToUnroll() const
{
    std::set<size_t> marked;
    for (const uint32_t read : variableReads_)
    {
        uint64_t runs = 1;
        bool inLoop = false;
        for (size_t i = 0; i < loops_.size(); ++i)
        {
            if (!Contains(loops_[i], read))
            {
                continue;
            }
            const std::optional<uint64_t> iterations = Iterations(loops_[i]);
            // A loop whose control word asks not to be unrolled counts as a failure, like one that
            // cannot be counted.
            if (!iterations || (words_[loops_[i].controlWord] & DontUnrollBit) != 0)
            {
                return std::nullopt;
            }
            // A count of zero is skipped, as it would turn the product to 0 and hide the counts of
            // the other loops.
            runs = *iterations == 0 ? runs : std::min(TooMany, runs * *iterations);
            inLoop = true;
            marked.insert(i);
        }
        // Outside a loop there is nothing to unroll that would make the index constant.
        if (!inLoop || runs >= TooMany)
        {
            return std::nullopt;
        }
    }
    // Empty, but still a result, when the module has no read at a variable index.
    return marked;
}

}  // namespace

bool LoopUnrollMarks::Apply(std::vector<uint32_t>* spirv)
{
    ModuleLoops loops(*spirv);
    if (spirv->size() < HeaderWords || !loops.Read())
    {
        return false;
    }
    const std::optional<std::set<size_t>> marked = loops.LoopsToUnroll();
    if (!marked)
    {
        return false;
    }
    for (size_t i = 0; i < loops.Loops().size(); ++i)
    {
        uint32_t& control = (*spirv)[loops.Loops()[i].controlWord];
        // SPIR-V does not allow both bits together, so setting one clears the other. Loops not
        // marked lose an unroll request they came with and keep their other bits: a control word
        // of 1 becomes 0, while 2 stays 2.
        control = marked->contains(i) ? (control & ~DontUnrollBit) | UnrollBit : control & ~UnrollBit;
    }
    return true;
}

}  // namespace Kiv::GpuShader
