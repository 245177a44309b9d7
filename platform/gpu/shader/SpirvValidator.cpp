#include "platform/gpu/shader/SpirvValidator.h"

#include <spirv-tools/libspirv.hpp>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Kiv::GpuShader
{
namespace
{

constexpr uint32_t OpMemberName = 6;
constexpr uint32_t OpTypeStruct = 30;
constexpr uint32_t OpMemberDecorate = 72;
constexpr uint32_t OpMemberDecorateString = 5633;

// Member names and decorations must name a member the structure has: readers keep a table per member and
// size it by the highest index named (the validator lets an index past the end pass for some of them).
// The module has passed the validator, so its instruction stream is whole.
bool MemberIndicesInRange(const std::vector<uint32_t>& words, std::string* error)
{
    for (size_t pos = 5; pos < words.size(); pos += words[pos] >> 16)
    {
        if ((words[pos] >> 16) == 0 || words.size() - pos < (words[pos] >> 16))
        {
            return false;  // not reached for a validated module
        }
    }
    std::unordered_map<uint32_t, uint32_t> memberCounts;
    for (size_t pos = 5; pos < words.size(); pos += words[pos] >> 16)
    {
        if ((words[pos] & 0xFFFF) == OpTypeStruct && (words[pos] >> 16) >= 2)
        {
            memberCounts[words[pos + 1]] = (words[pos] >> 16) - 2;
        }
    }
    for (size_t pos = 5; pos < words.size(); pos += words[pos] >> 16)
    {
        const uint32_t opcode = words[pos] & 0xFFFF;
        if ((opcode != OpMemberName && opcode != OpMemberDecorate && opcode != OpMemberDecorateString) ||
            (words[pos] >> 16) < 3)
        {
            continue;
        }
        const auto structure = memberCounts.find(words[pos + 1]);
        if (structure == memberCounts.end() || words[pos + 2] >= structure->second)
        {
            if (error != nullptr)
            {
                *error = "the SPIR-V code is not valid (word " + std::to_string(pos) +
                         ": a member name or decoration names a member its structure does not have)";
            }
            return false;
        }
    }
    return true;
}

// What the validator found, by the modules' words: reflection and translation read the same module one
// after the other, materials share a handful of shaders, and one validation of a shader costs
// milliseconds. Modules that passed are kept up to a budget (the built-in shaders take a few megabytes;
// a fuzzer's stream of distinct modules must not grow it without end); of those refused only the last is
// kept, with its reason, since a refused module is read once more at most (its translation after its
// reflection).
class ValidationMemo
{
public:
    static ValidationMemo& Instance()
    {
        static ValidationMemo memo;
        return memo;
    }
    bool IsValid(const std::vector<uint32_t>& words)
    {
        const std::lock_guard lock(mutex_);
        return valid_.contains(std::string(View(words)));
    }
    // True with the reason when the module is the last one refused and its reason was written down.
    bool WasRefused(const std::vector<uint32_t>& words, std::string* reason)
    {
        const std::lock_guard lock(mutex_);
        if (refusedReason_.empty() || refused_ != View(words))
        {
            return false;
        }
        *reason = refusedReason_;
        return true;
    }
    void AddValid(const std::vector<uint32_t>& words)
    {
        const std::lock_guard lock(mutex_);
        const std::string_view view = View(words);
        if (validBytes_ + view.size() <= ValidBudget && valid_.emplace(view).second)
        {
            validBytes_ += view.size();
        }
    }
    void SetRefused(const std::vector<uint32_t>& words, const std::string& reason)
    {
        const std::lock_guard lock(mutex_);
        refused_.assign(View(words));
        refusedReason_ = reason;
    }

private:
    static constexpr size_t ValidBudget = 32u << 20;

    static std::string_view View(const std::vector<uint32_t>& words)
    {
        return {reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t)};
    }
    std::mutex mutex_;
    std::unordered_set<std::string> valid_;
    size_t validBytes_ = 0;
    std::string refused_;
    std::string refusedReason_;
};

// One run of SPIRV-Tools' validator. Naming ids by their debug names only serves the message, and costs
// a quarter of the validation, so a module is first checked without it and only a refused one again with
// it.
bool RunValidator(const std::vector<uint32_t>& words, bool friendlyNames, std::string* first)
{
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    tools.SetMessageConsumer(
        [first](spv_message_level_t level, const char*, const spv_position_t& position, const char* message)
        {
            if (first != nullptr && first->empty() && level <= SPV_MSG_ERROR)
            {
                *first = "word " + std::to_string(position.index) + ": " + message;
            }
        });
    spvtools::ValidatorOptions options;
    options.SetRelaxBlockLayout(true);
    options.SetFriendlyNames(friendlyNames);
    // Readers size their tables by the id bound: a valid module names each id in an instruction of at
    // least two words, so a bound far beyond the word count only makes them allocate for nothing.
    const size_t bound = std::max<size_t>(words.size(), 64);
    options.SetUniversalLimit(spv_validator_limit_max_id_bound,
                              static_cast<uint32_t>(std::min<size_t>(bound, 0x3FFFFF)));
    return tools.Validate(words.data(), words.size(), options);
}

}  // namespace

bool SpirvValidator::Validate(const std::vector<uint32_t>& words, std::string* error)
{
    ValidationMemo& memo = ValidationMemo::Instance();
    std::string reason;
    if (!words.empty() && memo.IsValid(words))
    {
        return true;
    }
    if (!words.empty() && memo.WasRefused(words, &reason))
    {
        if (error != nullptr)
        {
            *error = std::move(reason);
        }
        return false;
    }
    if (RunValidator(words, false, nullptr))
    {
        if (!MemberIndicesInRange(words, &reason))
        {
            memo.SetRefused(words, reason);
            if (error != nullptr && !reason.empty())
            {
                *error = std::move(reason);
            }
            return false;
        }
        memo.AddValid(words);
        return true;
    }
    std::string first;
    RunValidator(words, true, &first);
    reason = "the SPIR-V code is not valid (" + (first.empty() ? std::string("no message") : first) + ")";
    memo.SetRefused(words, reason);
    if (error != nullptr)
    {
        *error = std::move(reason);
    }
    return false;
}

}  // namespace Kiv::GpuShader
