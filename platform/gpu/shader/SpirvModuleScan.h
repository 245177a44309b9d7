#pragma once
// What the limit check needs to know of a SPIR-V module, read in one pass: names, decorations, the sizes of
// its types as a Direct3D 11 device and the GL layer would hold them, its global and function variables,
// how the functions' code moves whole values between variables, and which globals each function reaches.
//
// Sizes are 64-bit and saturate (SaturatingCount.h); nothing wraps, whatever the module declares.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kiv::GpuShader
{

struct SpirvType
{
    enum class Kind
    {
        Other,
        Scalar,
        Vector,
        Matrix,
        Array,
        RuntimeArray,
        Struct,
        Image,
        Sampler,
        SampledImage,
    };
    Kind kind = Kind::Other;
    // Laid out in a constant buffer under std140, in bytes, for a matrix stored by SPIR-V columns [0] and
    // by SPIR-V rows [1] (a member's RowMajor decoration picks one; other types lay out alike).
    uint64_t size[2] = {4, 4};
    uint64_t align[2] = {4, 4};
    uint64_t registers = 1;         // 16-byte registers as a temporary or a table: an element at least one
    uint64_t sharedBytes = 4;       // packed tight, as groupshared memory, constants and inputs hold it
    bool hasArray = false;          // an array, or a struct holding one
    uint32_t elementType = 0;       // an array's
    uint64_t length = 1;            // an array's, saturated when no constant gives it
    uint32_t components = 1;        // a vector's
    uint64_t scalarBytes = 4;       // a scalar's or a vector's component
    uint32_t imageSampled = 0;      // an image's "Sampled" operand: 1 read through a view, 2 storage
    uint32_t imageDim = 0;          // an image's "Dim" operand (SpvDimBuffer for a typed buffer)
    std::vector<uint32_t> members;  // a struct's member types
};

// Where a value moved whole comes from.
struct SpirvOrigin
{
    enum class Kind
    {
        None,      // computed
        Load,      // read from (a part of) variable or function parameter `id`
        Constant,  // constant `id`
        Call,      // returned by function `id`
    };
    Kind kind = Kind::None;
    uint32_t id = 0;
};

struct SpirvVariable
{
    uint32_t id = 0;
    uint32_t type = 0;  // the pointee
    uint32_t storage = 0;
    uint32_t function = 0;  // 0 for a global
};

// How a function's code uses one variable of Function or Private storage.
struct SpirvVariableUse
{
    std::vector<SpirvOrigin> wholeStores;  // values stored to the whole variable (its initialiser first)
    std::vector<uint32_t> copiedInto;      // roots whose (part) received the whole variable's value
    bool partlyWritten = false;            // written through a part, or handed to code that may write it
    bool callArgument = false;             // handed whole to a called function
    // Where it was handed whole: the called function and the argument's place among its parameters.
    std::vector<std::pair<uint32_t, uint32_t>> handedTo;
};

class SpirvModuleScan
{
public:
    // False when the words are no SPIR-V module that can be read. The scan refers to the words: they must
    // outlive its use.
    bool Read(const std::vector<uint32_t>& words);

    const SpirvType& Type(uint32_t id) const;
    // Its debug name, or "%id" for an id without one.
    std::string NameOf(uint32_t id) const;
    std::string MemberName(uint32_t structure, uint32_t member) const;
    bool HasDecoration(uint32_t id, uint32_t decoration) const;
    std::optional<uint32_t> Binding(uint32_t id) const;
    std::optional<uint32_t> Location(uint32_t id) const;
    bool MemberRowMajor(uint32_t structure, uint32_t member) const;
    bool MemberNonWritable(uint32_t structure, uint32_t member) const;

    const std::vector<SpirvVariable>& Variables() const { return variables_; }
    const SpirvVariableUse& Use(uint32_t variable) const;
    // The origins of the values a function returns.
    const std::vector<SpirvOrigin>& Returns(uint32_t function) const;
    bool IsFunctionParameter(uint32_t id) const { return parameters_.contains(id); }
    // A function's parameters in order (empty for an unknown function).
    const std::vector<uint32_t>& Parameters(uint32_t function) const;
    // The storage of a variable, or nothing for a function parameter or an unknown id.
    std::optional<uint32_t> StorageOf(uint32_t id) const;
    // The global variables the entry points' code reaches, through every function it calls.
    std::unordered_set<uint32_t> UsedGlobals() const;
    // The execution model of the module's first entry point, or nothing when it has none.
    std::optional<uint32_t> ExecutionModel() const { return executionModel_; }
    // The built-in a variable stands for (SpvBuiltIn), or nothing.
    std::optional<uint32_t> BuiltIn(uint32_t id) const;
    // Whether the variable is the counter of an append, consume or structured buffer (the front end gives
    // each counter a buffer of its own; Direct3D keeps it in the buffer's view).
    bool IsCounterBuffer(uint32_t id) const { return counters_.contains(id); }

    // A constant's type, or 0 for an id that is no constant.
    uint32_t ConstantType(uint32_t id) const;
    // The scalar words a constant holds, flattened in order, up to `limit` of them; nothing past the limit
    // or for an id that is no constant.
    std::optional<std::vector<uint32_t>> ConstantWords(uint32_t id, size_t limit) const;

private:
    // A constant's instruction, in the module's words (which outlive the scan's use).
    struct Constant
    {
        uint32_t opcode = 0;
        uint32_t type = 0;
        const uint32_t* operands = nullptr;  // the value's words, or a composite's constituents
        uint32_t count = 0;
    };
    struct FunctionReach
    {
        std::unordered_set<uint32_t> globals;
        std::vector<uint32_t> callees;
    };

    void ReadDeclaration(const uint32_t* in, uint32_t count, uint32_t opcode);
    void ReadType(const uint32_t* in, uint32_t count, uint32_t opcode);
    // An OpVariable of the global scope or of the function being read.
    void AddVariable(const uint32_t* in, uint32_t count);
    void Struct(uint32_t id, const uint32_t* members, uint32_t count);
    SpirvType Array(uint32_t elementType, uint64_t length) const;
    void ReadFunctionCode(const uint32_t* in, uint32_t count, uint32_t opcode);
    SpirvOrigin OriginOf(uint32_t value) const;
    // The variable or function parameter a pointer points into, or 0.
    uint32_t RootOf(uint32_t pointer) const;
    bool ConstantWordsInto(uint32_t id, size_t limit, int depth, std::vector<uint32_t>* out) const;

    std::unordered_map<uint32_t, std::string> names_;
    std::unordered_map<uint64_t, std::string> memberNames_;
    std::unordered_set<uint64_t> decorations_;  // id << 32 | decoration
    std::unordered_map<uint32_t, uint32_t> bindings_;
    std::unordered_set<uint64_t> rowMajor_;
    std::unordered_set<uint64_t> nonWritable_;
    std::unordered_map<uint32_t, uint32_t> builtIns_;
    std::unordered_map<uint32_t, uint32_t> locations_;
    std::unordered_set<uint32_t> counters_;
    std::optional<uint32_t> executionModel_;
    std::unordered_map<uint32_t, SpirvType> types_;
    std::unordered_map<uint32_t, uint32_t> pointees_;
    std::unordered_map<uint32_t, uint64_t> integers_;  // integer constants, for array lengths
    std::unordered_map<uint32_t, Constant> constants_;
    std::vector<SpirvVariable> variables_;
    std::unordered_map<uint32_t, uint32_t> storage_;  // variable -> storage class
    std::unordered_set<uint32_t> globals_;
    uint32_t lastGlobal_ = 0;  // the highest id of a global variable

    uint32_t function_ = 0;                              // the function whose code is being read
    std::unordered_map<uint32_t, uint32_t> roots_;       // pointer -> variable or parameter
    std::unordered_map<uint32_t, SpirvOrigin> origins_;  // value -> where it came from
    std::unordered_map<uint32_t, SpirvVariableUse> uses_;
    std::unordered_map<uint32_t, std::vector<SpirvOrigin>> returns_;
    std::unordered_set<uint32_t> parameters_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> functionParameters_;
    std::unordered_map<uint32_t, FunctionReach> reach_;
    std::vector<uint32_t> entryPoints_;
};

}  // namespace Kiv::GpuShader
