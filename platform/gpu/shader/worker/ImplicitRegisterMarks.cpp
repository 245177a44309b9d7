#include "platform/gpu/shader/worker/ImplicitRegisterMarks.h"

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include <unordered_set>

#include "platform/gpu/shader/ImplicitRegisters.h"
#include "platform/gpu/shader/worker/LinkerObjects.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr uint32_t OpDecorate = 71;
constexpr uint32_t DecorationBinding = 33;

// What the code binds: cbuffers, tbuffers and structured buffers (blocks), textures and samplers. Counters
// and push-constant blocks among them as the front end sees them; the library sorts them out.
bool IsBound(const glslang::TType& type)
{
    const glslang::TQualifier& qualifier = type.getQualifier();
    if (type.getBasicType() == glslang::EbtBlock)
    {
        return qualifier.isUniformOrBuffer() && !qualifier.isPushConstant() && !qualifier.isShaderRecord();
    }
    return type.getBasicType() == glslang::EbtSampler && qualifier.isUniformOrBuffer();
}

// Sets the bindings of the marked symbols wherever the tree refers to them.
class MarkSetter : public glslang::TIntermTraverser
{
public:
    explicit MarkSetter(const std::unordered_map<long long, uint32_t>& marks) : marks_(marks) {}

    void visitSymbol(glslang::TIntermSymbol* symbol) override
    {
        const auto found = marks_.find(symbol->getId());
        if (found != marks_.end())
        {
            symbol->getWritableType().getQualifier().layoutBinding = found->second;
        }
    }

private:
    const std::unordered_map<long long, uint32_t>& marks_;
};

}  // namespace

std::optional<std::string> ImplicitRegisterMarks::Mark(const glslang::TProgram& program, EShLanguage language)
{
    TIntermNode* tree = LinkerObjects::Tree(program, language);
    if (tree == nullptr || tree->getAsAggregate() == nullptr)
    {
        return std::nullopt;
    }
    std::unordered_set<uint32_t> explicitBindings;
    std::vector<const glslang::TIntermSymbol*> unbound;
    LinkerObjects::ForEach(tree,
                           [&](const glslang::TIntermSymbol& symbol)
                           {
                               if (!IsBound(symbol.getType()))
                               {
                                   return;
                               }
                               if (symbol.getQualifier().hasBinding())
                               {
                                   explicitBindings.insert(symbol.getQualifier().layoutBinding);
                               }
                               else if (symbol.getType().getBasicType() == glslang::EbtBlock &&
                                        symbol.getType().getTypeName() == "$Global")
                               {
                                   unbound.insert(unbound.begin(), &symbol);
                               }
                               else
                               {
                                   unbound.push_back(&symbol);
                               }
                           });
    // Bindings from the top of the 16 bits down, past those the source gives; 0 is what the front end
    // gives anything left unbound. A texture read both with a comparison sampler and without is two
    // variables of one name, one declaration: they share a mark.
    std::unordered_map<long long, uint32_t> marks;
    std::unordered_map<std::string, uint32_t> byName;
    uint32_t binding = glslang::TQualifier::layoutBindingEnd;
    for (const glslang::TIntermSymbol* symbol : unbound)
    {
        const std::string name = symbol->getName().c_str();
        if (const auto declared = byName.find(name); declared != byName.end())
        {
            marks[symbol->getId()] = declared->second;
            continue;
        }
        do
        {
            --binding;
        } while (binding > 0 && explicitBindings.contains(binding));
        if (binding == 0)
        {
            return "resource " + name + ": the shader declares more than " + std::to_string(places_.size()) +
                   " resources without a register";
        }
        places_[binding] = static_cast<uint32_t>(places_.size());
        marks[symbol->getId()] = binding;
        byName[name] = binding;
    }
    MarkSetter setter(marks);
    tree->traverse(&setter);
    return std::nullopt;
}

void ImplicitRegisterMarks::Renumber(std::vector<uint32_t>* spirv) const
{
    std::vector<uint32_t>& words = *spirv;
    for (size_t pos = 5; pos < words.size() && (words[pos] >> 16) != 0; pos += words[pos] >> 16)
    {
        if ((words[pos] & 0xFFFF) == OpDecorate && (words[pos] >> 16) >= 4 && pos + 3 < words.size() &&
            words[pos + 2] == DecorationBinding)
        {
            const auto found = places_.find(words[pos + 3]);
            if (found != places_.end())
            {
                words[pos + 3] = ImplicitRegisters::ImplicitMark + found->second;
            }
        }
    }
}

}  // namespace Kiv::GpuShader
