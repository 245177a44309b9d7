#include "platform/gpu/shader/TemporaryRegisters.h"

#include <spirv_cross/spirv.h>

#include <algorithm>
#include <unordered_set>

#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/ShaderLimits.h"

namespace Kiv::GpuShader
{
namespace
{

// Copies of copies are followed this far; a longer chain (no front end makes one) is counted as it stands.
constexpr int MaxDepth = 64;

// The largest table whose values are read to name it: past this many words it keeps its id.
constexpr size_t MaxNamedTableWords = size_t{1} << 22;

bool IsShaderLocal(uint32_t storage)
{
    return storage == SpvStorageClassFunction || storage == SpvStorageClassPrivate;
}

}  // namespace

std::optional<uint32_t> TemporaryRegisters::WrittenParameter(const SpirvVariableUse& use) const
{
    for (const auto& [function, place] : use.handedTo)
    {
        const std::vector<uint32_t>& parameters = scan_.Parameters(function);
        if (place < parameters.size())
        {
            const SpirvVariableUse& parameter = scan_.Use(parameters[place]);
            if (parameter.partlyWritten || !parameter.wholeStores.empty())
            {
                return parameters[place];
            }
        }
    }
    return std::nullopt;
}

std::string TemporaryRegisters::ArrayName(uint32_t variable) const
{
    // The front end's copy for a call is known by the parameter the source names.
    const SpirvVariableUse& use = scan_.Use(variable);
    const std::optional<uint32_t> parameter = use.callArgument ? WrittenParameter(use) : std::nullopt;
    return scan_.NameOf(parameter.value_or(variable));
}

bool TemporaryRegisters::IsCopy(uint32_t variable) const
{
    const SpirvVariableUse& use = scan_.Use(variable);
    if (use.partlyWritten)
    {
        return false;
    }
    if (use.callArgument)
    {
        // Once the call is inlined the argument is the caller's own array, unless the callee writes its
        // parameter and the value is not copied back (a by-value parameter, not an out or inout one): the
        // caller's array must then keep its values beside the callee's.
        return !use.copiedInto.empty() || !WrittenParameter(use);
    }
    // Only ever given a whole value the code cannot index where it is: a table or a returned value.
    return !use.wholeStores.empty() && std::all_of(use.wholeStores.begin(), use.wholeStores.end(),
                                                   [](const SpirvOrigin& origin) {
                                                       return origin.kind == SpirvOrigin::Kind::Constant ||
                                                              origin.kind == SpirvOrigin::Kind::Call;
                                                   });
}

std::optional<bool> TemporaryRegisters::Recall(std::unordered_map<uint32_t, Known>& memo, uint32_t id,
                                               int depth, std::vector<uint32_t>* tables)
{
    if (const auto known = memo.find(id); known != memo.end())
    {
        if (known->second.state == State::Accounted)
        {
            tables->insert(tables->end(), known->second.tables.begin(), known->second.tables.end());
        }
        return known->second.state == State::Accounted;
    }
    if (depth > MaxDepth)
    {
        return false;
    }
    memo[id] = Known{};  // visiting: a way back to it finds it unaccounted
    return std::nullopt;
}

bool TemporaryRegisters::Remember(std::unordered_map<uint32_t, Known>& memo, uint32_t id, bool accounted,
                                  std::vector<uint32_t> held, std::vector<uint32_t>* tables)
{
    Known& known = memo[id];
    known.state = accounted ? State::Accounted : State::Unaccounted;
    if (accounted)
    {
        tables->insert(tables->end(), held.begin(), held.end());
        known.tables = std::move(held);
    }
    return accounted;
}

bool TemporaryRegisters::CopyAccounted(uint32_t variable, int depth, std::vector<uint32_t>* tables)
{
    if (const std::optional<bool> known = Recall(copies_, variable, depth, tables))
    {
        return *known;
    }
    const SpirvVariableUse& use = scan_.Use(variable);
    std::vector<uint32_t> held;
    bool accounted = false;
    if (use.callArgument)
    {
        // A function's argument: the value handed in, or the variable an out parameter is copied back to.
        for (const SpirvOrigin& origin : use.wholeStores)
        {
            accounted = OriginAccounted(origin, depth + 1, &held) || accounted;
        }
        for (const uint32_t root : use.copiedInto)
        {
            accounted = RootAccounted(root, depth + 1, &held) || accounted;
        }
    }
    else
    {
        accounted =
            std::all_of(use.wholeStores.begin(), use.wholeStores.end(),
                        [&](const SpirvOrigin& origin) { return OriginAccounted(origin, depth + 1, &held); });
    }
    return Remember(copies_, variable, accounted, std::move(held), tables);
}

bool TemporaryRegisters::CallAccounted(uint32_t function, int depth, std::vector<uint32_t>* tables)
{
    if (const std::optional<bool> known = Recall(calls_, function, depth, tables))
    {
        return *known;
    }
    const std::vector<SpirvOrigin>& returns = scan_.Returns(function);
    std::vector<uint32_t> held;
    const bool accounted =
        !returns.empty() &&
        std::all_of(returns.begin(), returns.end(),
                    [&](const SpirvOrigin& origin) { return OriginAccounted(origin, depth + 1, &held); });
    return Remember(calls_, function, accounted, std::move(held), tables);
}

bool TemporaryRegisters::OriginAccounted(const SpirvOrigin& origin, int depth, std::vector<uint32_t>* tables)
{
    switch (origin.kind)
    {
        case SpirvOrigin::Kind::Constant:
            tables->push_back(origin.id);
            return true;
        case SpirvOrigin::Kind::Load:
            return RootAccounted(origin.id, depth, tables);
        case SpirvOrigin::Kind::Call:
            return CallAccounted(origin.id, depth, tables);
        case SpirvOrigin::Kind::None:
            break;
    }
    return false;
}

bool TemporaryRegisters::RootAccounted(uint32_t root, int depth, std::vector<uint32_t>* tables)
{
    // A parameter is the argument a caller handed over, which the caller accounts for.
    if (scan_.IsFunctionParameter(root))
    {
        return true;
    }
    const std::optional<uint32_t> storage = scan_.StorageOf(root);
    if (!storage)
    {
        return false;
    }
    // A resource is held under its own limit, and an array the source declares is counted.
    return !IsShaderLocal(*storage) || !IsCopy(root) || CopyAccounted(root, depth, tables);
}

std::string TemporaryRegisters::TableName(uint32_t constant, std::span<const ConstantTable> tables) const
{
    uint64_t largest = 0;
    for (const ConstantTable& table : tables)
    {
        largest = std::max(largest, table.words);
    }
    if (const auto words = scan_.ConstantWords(constant, std::min<uint64_t>(largest, MaxNamedTableWords)))
    {
        const uint64_t digest = ConstantTable::Digest(ConstantTable::Seed, *words);
        for (const ConstantTable& table : tables)
        {
            if (table.words == words->size() && table.digest == digest)
            {
                return table.name;
            }
        }
    }
    return scan_.NameOf(constant);
}

std::optional<std::string> TemporaryRegisters::Check(std::span<const ConstantTable> tables)
{
    uint64_t registers = 0;
    std::optional<std::string> crossing;
    std::vector<uint32_t> reached;
    for (const SpirvVariable& variable : scan_.Variables())
    {
        if (!IsShaderLocal(variable.storage) || !scan_.Type(variable.type).hasArray ||
            (IsCopy(variable.id) && CopyAccounted(variable.id, 0, &reached)))
        {
            continue;
        }
        registers = SaturatingAdd(registers, scan_.Type(variable.type).registers);
        if (!crossing && registers > ShaderLimits::TemporaryArrayRegisters)
        {
            crossing = ArrayName(variable.id);
        }
    }
    if (crossing)
    {
        return "array " + *crossing + ": the shader's temporary arrays take " + WholeCountText(registers, 1) +
               " registers; a shader holds at most " + std::to_string(ShaderLimits::TemporaryArrayRegisters);
    }
    uint64_t tableRegisters = 0;
    std::unordered_set<uint32_t> counted;
    for (const uint32_t table : reached)
    {
        if (!counted.insert(table).second)
        {
            continue;
        }
        tableRegisters = SaturatingAdd(tableRegisters, scan_.Type(scan_.ConstantType(table)).registers);
        if (!crossing && tableRegisters > ShaderLimits::ImmediateConstantRegisters)
        {
            crossing = TableName(table, tables);
        }
    }
    if (crossing)
    {
        return "table " + *crossing + ": the shader's tables read at a variable index take " +
               WholeCountText(tableRegisters, 1) +
               " registers; its immediate constant buffer holds at most " +
               std::to_string(ShaderLimits::ImmediateConstantRegisters);
    }
    return std::nullopt;
}

}  // namespace Kiv::GpuShader
