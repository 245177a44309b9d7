#pragma once
// The registers a shader's arrays take as Direct3D 11's compiler keeps them: every array the source
// declares (a static or a local one, or a struct holding one) once, as an indexable temporary; every
// static const table read at a variable index once, in the shader's immediate constant buffer.
//
// The SPIR-V front end adds variables of its own that hold nothing the source does not: a copy of each
// argument handed to a function (and copied back for an out parameter), and a copy of a table, a returned
// struct or another value it must index at a variable place. Direct3D's compiler inlines every call and
// reads such values where they are, so these copies take nothing of their own. A copy counts as one only
// while what it copies is counted and nothing writes it (neither the caller nor, through a by-value
// parameter, the callee); anything else is counted as the source's own.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/shader/ConstantTable.h"
#include "platform/gpu/shader/SpirvModuleScan.h"

namespace Kiv::GpuShader
{

class TemporaryRegisters
{
public:
    explicit TemporaryRegisters(const SpirvModuleScan& scan) : scan_(scan) {}

    // Null when the arrays and the tables stay within their limits; otherwise the refusal naming the array
    // or table that passes one ("array a: ...", "table T: ..."). tables name the source's static const
    // tables, which the code keeps unnamed.
    std::optional<std::string> Check(std::span<const ConstantTable> tables);

private:
    enum class State
    {
        Visiting,
        Accounted,
        Unaccounted,
    };
    // What is known of a copy or of a call's returned value: whether it is accounted, and the tables it
    // holds.
    struct Known
    {
        State state = State::Visiting;
        std::vector<uint32_t> tables;
    };

    // What is known of a copy or a call already (adding the tables it holds), or nothing when it is to be
    // worked out, which it then is marked as being.
    static std::optional<bool> Recall(std::unordered_map<uint32_t, Known>& memo, uint32_t id, int depth,
                                      std::vector<uint32_t>* tables);
    static bool Remember(std::unordered_map<uint32_t, Known>& memo, uint32_t id, bool accounted,
                         std::vector<uint32_t> held, std::vector<uint32_t>* tables);
    bool IsCopy(uint32_t variable) const;
    // The parameter a variable arrives as in a function it is handed to, when that function writes it.
    std::optional<uint32_t> WrittenParameter(const SpirvVariableUse& use) const;
    std::string ArrayName(uint32_t variable) const;
    // Whether what a copy holds is counted elsewhere (another array, a table, a resource); the tables it
    // holds are added to `tables`.
    bool CopyAccounted(uint32_t variable, int depth, std::vector<uint32_t>* tables);
    bool CallAccounted(uint32_t function, int depth, std::vector<uint32_t>* tables);
    bool OriginAccounted(const SpirvOrigin& origin, int depth, std::vector<uint32_t>* tables);
    bool RootAccounted(uint32_t root, int depth, std::vector<uint32_t>* tables);
    std::string TableName(uint32_t constant, std::span<const ConstantTable> tables) const;

    const SpirvModuleScan& scan_;
    std::unordered_map<uint32_t, Known> copies_;
    std::unordered_map<uint32_t, Known> calls_;
};

}  // namespace Kiv::GpuShader
