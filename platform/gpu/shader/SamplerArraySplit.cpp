/*
 * Rewrites a SPIR-V module so that each element its code reads from an array of samplers or
 * textures becomes a variable of its own. Check and Apply share a cheap scan of the raw words and
 * parse the module only when that scan finds such an array. Splitter then goes over the kept
 * instructions twice: Find records the declarations and refuses uses it cannot split, and Write,
 * which needs the tables Find filled, emits the module again without the access chains and with
 * the new variables. Apply leaves its output empty when there is nothing to split.
 */
#include "platform/gpu/shader/SamplerArraySplit.h"

#include <spirv-tools/libspirv.h>
#include <spirv_cross/spirv.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gpu/shader/SpirvLiteral.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr size_t HeaderWords = 5;
constexpr uint32_t VersionWord = 1;
// Every id of a module is below this header word, so Write takes new ids from here upwards and
// must store the raised value back.
constexpr uint32_t BoundWord = 3;
// From this version on an entry point lists every global variable its code reaches.
constexpr uint32_t InterfaceOfAllGlobals = 0x00010400;
// OpTypeImage's "Sampled" operand of an image written through an unordered-access view.
constexpr uint32_t StorageImage = 2;

// words[0] packs the word count (high half) and the opcode (low half), so words[1] is the first
// operand and the offsets in ids index words directly.
struct Instruction
{
    uint32_t opcode = 0;
    std::vector<uint32_t> words;
    std::vector<uint16_t> ids;  // the words that name an id the instruction reads
};

// Callback of spvBinaryParse, called once per instruction in module order. The parser owns what it
// passes and keeps it only until the callback returns, so the words are copied.
spv_result_t KeepInstruction(void* user, const spv_parsed_instruction_t* parsed)
{
    auto* instructions = static_cast<std::vector<Instruction>*>(user);
    Instruction instruction;
    instruction.opcode = parsed->opcode;
    instruction.words.assign(parsed->words, parsed->words + parsed->num_words);
    for (uint16_t i = 0; i < parsed->num_operands; ++i)
    {
        // Result ids and result types have operand types of their own and are left out. A
        // variable's declaration therefore does not count as a use of it, and Write replaces ids
        // only where they are read.
        if (parsed->operands[i].type == SPV_OPERAND_TYPE_ID)
        {
            instruction.ids.push_back(parsed->operands[i].offset);
        }
    }
    instructions->push_back(std::move(instruction));
    return SPV_SUCCESS;
}

bool IsAccessChain(uint32_t opcode)
{
    return opcode == SpvOpAccessChain || opcode == SpvOpInBoundsAccessChain;
}

// Appends one instruction. The count in the high half includes the leading word itself: three
// operands give a count of 4.
void Emit(uint32_t opcode, const std::vector<uint32_t>& operands, std::vector<uint32_t>* out)
{
    out->push_back(static_cast<uint32_t>(operands.size() + 1) << 16 | opcode);
    out->insert(out->end(), operands.begin(), operands.end());
}

enum class ArrayKind
{
    Samplers,
    Textures,
};

// One array of samplers or textures the code reads.
struct SamplerArray
{
    ArrayKind kind = ArrayKind::Samplers;
    std::string name;  // as the source names it, or its id
    // Stays 0 when the length is not a plain OpConstant; every index is then past the end and
    // refused.
    uint64_t length = 0;
    uint32_t elementPointer = 0;            // the type of a pointer to one of its elements
    // ReadUse enters the places with id 0, and Write gives them their ids. Two reads of one place
    // share an entry, so s[2] read twice still makes one variable.
    std::map<uint64_t, uint32_t> elements;  // place in the array -> the id of the element made single
};

// Find must succeed before Write is called, and Write is meant to run once: it hands out the ids
// and fills replaced_ from what Find recorded.
class Splitter
{
public:
    explicit Splitter(std::vector<Instruction> instructions) : instructions_(std::move(instructions)) {}

    // False with the reason when an array is used in a way that cannot be split.
    bool Find(std::string* error);
    bool Empty() const { return arrays_.empty(); }
    bool Write(const std::vector<uint32_t>& header, std::vector<uint32_t>* out, std::string* error);

private:
    void ReadDeclaration(const Instruction& instruction);
    bool ReadUse(const Instruction& instruction, uint32_t variable, std::string* error);

    std::vector<Instruction> instructions_;
    std::unordered_set<uint32_t> samplers_;
    std::unordered_set<uint32_t> textures_;  // images read through a view, with or without a sampler
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> arrayTypes_;  // id -> element, length
    std::unordered_map<uint32_t, uint64_t> constants_;
    std::unordered_map<uint32_t, uint32_t> pointees_;
    std::unordered_map<uint32_t, std::string> names_;
    // Ordered, so that Write numbers and declares the new variables in the same order for the same
    // module.
    std::map<uint32_t, SamplerArray> arrays_;                            // by variable
    std::unordered_map<uint32_t, std::pair<uint32_t, uint64_t>> reads_;  // element pointer -> array, place
    std::unordered_map<uint32_t, uint32_t> replaced_;                    // element pointer -> the element
};

// Works in a single pass because SPIR-V's layout puts names before types, and types and constants
// before the variables that use them: by the time a variable is met, what it refers to has been
// recorded.
void Splitter::ReadDeclaration(const Instruction& instruction)
{
    const std::vector<uint32_t>& w = instruction.words;
    switch (instruction.opcode)
    {
        case SpvOpName:
            if (w.size() >= 3)
            {
                names_[w[1]] = SpirvLiteral(w.data() + 2, w.size() - 2);
            }
            break;
        case SpvOpTypeSampler:
            samplers_.insert(w[1]);
            break;
        case SpvOpTypeImage:
            if (w.size() >= 9 && w[7] != StorageImage)
            {
                textures_.insert(w[1]);
            }
            break;
        case SpvOpTypeArray:
            arrayTypes_[w[1]] = {w[2], w[3]};
            break;
        case SpvOpConstant:
            // Integer constants of 32 bits, as indices and lengths are; wider ones are read whole.
            constants_[w[2]] = w.size() >= 5 ? (uint64_t{w[4]} << 32 | w[3]) : w[3];
            break;
        case SpvOpTypePointer:
            pointees_[w[1]] = w[3];
            break;
        case SpvOpVariable:
        {
            if (w[3] != SpvStorageClassUniformConstant)
            {
                break;
            }
            // An array of arrays of samplers never comes here: the validator refuses one.
            const auto pointee = pointees_.find(w[1]);
            // Follows the variable's pointer type to the array type and on to its element type. A
            // pointee that is no OpTypeArray, such as a single sampler, ends the search here and
            // the variable is left alone.
            const auto type =
                pointee != pointees_.end() ? arrayTypes_.find(pointee->second) : arrayTypes_.end();
            const bool samplers = type != arrayTypes_.end() && samplers_.contains(type->second.first);
            if (samplers || (type != arrayTypes_.end() && textures_.contains(type->second.first)))
            {
                SamplerArray array;
                array.kind = samplers ? ArrayKind::Samplers : ArrayKind::Textures;
                const auto length = constants_.find(type->second.second);
                array.length = length != constants_.end() ? length->second : 0;
                const auto name = names_.find(w[2]);
                if (name != names_.end() && !name->second.empty())
                {
                    array.name = name->second;
                }
                else
                {
                    // Appended, not prefixed: GCC 12 at -O3 takes an insert at the front for an overlapping
                    // copy.
                    array.name = "%";
                    array.name += std::to_string(w[2]);
                }
                arrays_[w[2]] = std::move(array);
            }
            break;
        }
        default:
            break;
    }
}

// Accepts one form of use: an access chain straight from the variable with a single constant
// index. It records the chain's result id, so that Write can put the element's variable wherever
// that pointer is read.
bool Splitter::ReadUse(const Instruction& instruction, uint32_t variable, std::string* error)
{
    SamplerArray& array = arrays_.at(variable);
    const std::vector<uint32_t>& w = instruction.words;
    const bool samplers = array.kind == ArrayKind::Samplers;
    const std::string what = (samplers ? "sampler array " : "texture array ") + array.name;
    // Five words are the opcode word, result type, result id, base and exactly one index. Loading
    // the whole array or passing it to a function fails here.
    if (!IsAccessChain(instruction.opcode) || w.size() != 5 || w[3] != variable)
    {
        *error = what + " is used other than by reading one of its " + (samplers ? "samplers" : "textures") +
                 ", which is not supported";
        return false;
    }
    const auto index = constants_.find(w[4]);
    if (index == constants_.end())
    {
        *error =
            what +
            " is read at an index that is no constant, also with every call inlined and every loop around "
            "the read of at most " +
            std::to_string(SamplerArraySplit::MaxUnrolledIterations) +
            " iterations unrolled; shader model 5 chooses " + (samplers ? "a sampler" : "a texture") +
            " by a constant index";
        return false;
    }
    const uint64_t place = index->second;
    // The index is compared unsigned, so a 32-bit -1 reads as 4294967295 and is refused as well.
    if (place >= array.length)
    {
        *error = what + " is read at index " + std::to_string(place) + ", past its end";
        return false;
    }
    array.elementPointer = w[1];
    array.elements[place] = 0;
    reads_[w[2]] = {variable, place};
    return true;
}

// Splits the module at its first OpFunction: before it everything is a declaration, after it any
// read of an array's id must pass ReadUse. Names, decorations and entry points that mention an
// array come before that point and so are not taken for uses.
bool Splitter::Find(std::string* error)
{
    bool inFunctions = false;
    for (const Instruction& instruction : instructions_)
    {
        inFunctions = inFunctions || instruction.opcode == SpvOpFunction;
        if (!inFunctions)
        {
            ReadDeclaration(instruction);
            continue;
        }
        for (const uint16_t at : instruction.ids)
        {
            if (arrays_.contains(instruction.words[at]) &&
                !ReadUse(instruction, instruction.words[at], error))
            {
                return false;
            }
        }
    }
    // Arrays the code never reads are left as they are.
    std::erase_if(arrays_, [](const auto& entry) { return entry.second.elements.empty(); });
    return true;
}

// Emits the instructions in their old order with the changes worked in. The array's own
// declaration, name and decorations stay; only the reads move to the new variables. On failure
// `out` may hold part of a module, so it counts only when true is returned.
bool Splitter::Write(const std::vector<uint32_t>& header, std::vector<uint32_t>* out, std::string* error)
{
    // Counted in 64 bits so that running past the last 32-bit id shows in the check below instead
    // of wrapping. With a bound of 100 and s[2] and s[15] read, the elements get 100 and 101 and
    // the new bound is 102.
    uint64_t bound = header[BoundWord];
    std::vector<uint32_t> added;
    for (auto& [variable, array] : arrays_)
    {
        for (auto& [place, id] : array.elements)
        {
            id = static_cast<uint32_t>(bound++);
            added.push_back(id);
        }
    }
    if (bound > UINT32_MAX)
    {
        *error = "the SPIR-V module has no ids left for the elements of its sampler and texture arrays";
        return false;
    }
    for (const auto& [pointer, element] : reads_)
    {
        replaced_[pointer] = arrays_.at(element.first).elements.at(element.second);
    }
    out->assign(header.begin(), header.end());
    (*out)[BoundWord] = static_cast<uint32_t>(bound);
    bool declared = false;
    for (const Instruction& instruction : instructions_)
    {
        const std::vector<uint32_t>& w = instruction.words;
        // The chain's result is now a variable of the same pointer type, so nothing needs the
        // chain any more, and its id is replaced in every instruction that reads it.
        if (IsAccessChain(instruction.opcode) && replaced_.contains(w[2]))
        {
            continue;
        }
        // Module-scope variables must stand before the first function and after their types, and
        // this is the last place that satisfies both.
        if (instruction.opcode == SpvOpFunction && !declared)
        {
            declared = true;
            for (const auto& [variable, array] : arrays_)
            {
                for (const auto& [place, id] : array.elements)
                {
                    Emit(SpvOpVariable, {array.elementPointer, id, SpvStorageClassUniformConstant}, out);
                }
            }
        }
        std::vector<uint32_t> words = w;
        for (const uint16_t at : instruction.ids)
        {
            if (const auto found = replaced_.find(words[at]); found != replaced_.end())
            {
                words[at] = found->second;
            }
        }
        // The interface ids are the last operands of an entry point, so the new ones can be
        // appended; the word count in words[0] must then be written again.
        if (instruction.opcode == SpvOpEntryPoint && header[VersionWord] >= InterfaceOfAllGlobals)
        {
            words.insert(words.end(), added.begin(), added.end());
            words[0] = static_cast<uint32_t>(words.size()) << 16 | instruction.opcode;
        }
        out->insert(out->end(), words.begin(), words.end());
        const auto array = w.size() >= 3 ? arrays_.find(w[1]) : arrays_.end();
        // An array whose name is empty gets no element names: array.name then holds the "%" form
        // made from its id, which serves only for messages.
        if (array == arrays_.end() ||
            (instruction.opcode != SpvOpName && instruction.opcode != SpvOpDecorate) ||
            (instruction.opcode == SpvOpName && names_.at(w[1]).empty()))
        {
            continue;
        }
        // Each element is named and decorated as its array, at the array's binding plus its place.
        for (const auto& [place, id] : array->second.elements)
        {
            std::vector<uint32_t> operands = {id};
            if (instruction.opcode == SpvOpName)
            {
                // "s_15": a name GLSL takes, as the translator joins it to its texture's.
                AppendSpirvLiteral(array->second.name + "_" + std::to_string(place), &operands);
            }
            else
            {
                // operands becomes the new id, the decoration and its literals, so operands[2] is
                // the binding number. With t bound at 3, t[1] gets 3 + 1 = 4; other decorations
                // are copied unchanged.
                operands.insert(operands.end(), w.begin() + 2, w.end());
                if (w[2] == SpvDecorationBinding && w.size() >= 4)
                {
                    if (uint64_t{w[3]} + place > UINT32_MAX)
                    {
                        *error = (array->second.kind == ArrayKind::Samplers ? "sampler array "
                                                                            : "texture array ") +
                                 array->second.name + " is bound past the last register";
                        return false;
                    }
                    operands[2] = static_cast<uint32_t>(w[3] + place);
                }
            }
            Emit(instruction.opcode, operands, out);
        }
    }
    return true;
}

}  // namespace

namespace
{

// The module's instructions, read when it has an array of samplers or textures (most modules hold none and
// are not parsed); false with the reason when it cannot be read.
bool ReadWhenItHasSamplerArrays(const std::vector<uint32_t>& spirv, std::optional<Splitter>* splitter,
                                std::string* error)
{
    std::unordered_set<uint32_t> opaque;  // samplers and textures
    bool any = false;
    // A word count of 0 would keep pos where it is for good, so the scan stops there. An element
    // type is declared before its array, so one pass is enough.
    for (size_t pos = HeaderWords; pos < spirv.size() && (spirv[pos] >> 16) != 0 && !any;
         pos += spirv[pos] >> 16)
    {
        const uint32_t opcode = spirv[pos] & 0xFFFF;
        if ((opcode == SpvOpTypeSampler && pos + 1 < spirv.size()) ||
            (opcode == SpvOpTypeImage && pos + 7 < spirv.size() && spirv[pos + 7] != StorageImage))
        {
            opaque.insert(spirv[pos + 1]);
        }
        any = opcode == SpvOpTypeArray && pos + 2 < spirv.size() && opaque.contains(spirv[pos + 2]);
    }
    if (!any)
    {
        // The splitter stays unset, which Apply reads as nothing to split.
        return true;
    }
    const std::unique_ptr<spv_context_t, void (*)(spv_context)> context(
        spvContextCreate(SPV_ENV_UNIVERSAL_1_6), &spvContextDestroy);
    std::vector<Instruction> instructions;
    if (spirv.size() < HeaderWords || spvBinaryParse(context.get(), &instructions, spirv.data(), spirv.size(),
                                                     nullptr, &KeepInstruction, nullptr) != SPV_SUCCESS)
    {
        *error = "the SPIR-V code cannot be read";
        return false;
    }
    splitter->emplace(std::move(instructions));
    return (*splitter)->Find(error);
}

}  // namespace

// Stops after Find, so no module is built.
bool SamplerArraySplit::Check(const std::vector<uint32_t>& spirv, std::string* error)
{
    std::optional<Splitter> splitter;
    return ReadWhenItHasSamplerArrays(spirv, &splitter, error);
}

bool SamplerArraySplit::Apply(const std::vector<uint32_t>& spirv, std::vector<uint32_t>* split,
                              std::string* error)
{
    // Cleared first because an empty result means that the module needs no change; words left from
    // an earlier call would pass for a split module.
    split->clear();
    std::optional<Splitter> splitter;
    if (!ReadWhenItHasSamplerArrays(spirv, &splitter, error))
    {
        return false;
    }
    if (!splitter || splitter->Empty())
    {
        return true;
    }
    const std::vector<uint32_t> header(spirv.begin(), spirv.begin() + HeaderWords);
    return splitter->Write(header, split, error);
}

}  // namespace Kiv::GpuShader
