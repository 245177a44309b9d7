/*
 * Turns the constant arrays among one stage's linker objects into table entries, each with a name,
 * a count of 32-bit words and a digest of those words. Read picks the symbols and passes their
 * values one by one to AppendWords, which flattens them into a word list that starts empty for
 * each symbol. The digest is taken over that list, so it depends on the order of the values and on
 * how many words each one takes.
 */
#include "platform/gpu/shader/worker/SourceConstantTables.h"

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include <cstring>

#include "platform/gpu/shader/worker/LinkerObjects.h"

namespace Kiv::GpuShader
{
namespace
{

// The words the code holds a constant's scalar in: one for 32 bits, the low word first for 64. The front
// end keeps every floating-point value as a double: only a table whose type holds doubles has any.
void AppendWords(const glslang::TConstUnion& value, bool doubles, std::vector<uint32_t>* words)
{
    // The declared type decides the width, as the value alone cannot: 1.0 becomes the single word
    // 0x3F800000 in a float table, but the words 0 and 0x3FF00000 in one that holds doubles.
    const glslang::TBasicType type =
        value.getType() == glslang::EbtDouble && !doubles ? glslang::EbtFloat : value.getType();
    switch (type)
    {
        case glslang::EbtFloat:
        {
            const float f = static_cast<float>(value.getDConst());
            uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            words->push_back(bits);
            break;
        }
        case glslang::EbtDouble:
        {
            const double d = value.getDConst();
            uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            words->push_back(static_cast<uint32_t>(bits));
            words->push_back(static_cast<uint32_t>(bits >> 32));
            break;
        }
        case glslang::EbtInt64:
        case glslang::EbtUint64:
            // Signed values are read through the unsigned member, which shares their bits: -1
            // gives 0xFFFFFFFF twice.
            words->push_back(static_cast<uint32_t>(value.getU64Const()));
            words->push_back(static_cast<uint32_t>(value.getU64Const() >> 32));
            break;
        case glslang::EbtBool:
            words->push_back(value.getBConst() ? 1 : 0);
            break;
        case glslang::EbtUint:
            words->push_back(value.getUConst());
            break;
        default:
            words->push_back(static_cast<uint32_t>(value.getIConst()));
            break;
    }
}

}  // namespace

std::vector<ConstantTable> SourceConstantTables::Read(const glslang::TProgram& program, EShLanguage language)
{
    std::vector<ConstantTable> tables;
    LinkerObjects::ForEach(LinkerObjects::Tree(program, language),
                           [&tables](const glslang::TIntermSymbol& symbol)
                           {
                               // A struct with an array member counts as well. A constant without
                               // folded values has nothing to digest and is left out.
                               if (symbol.getQualifier().storage != glslang::EvqConst ||
                                   !symbol.getType().containsArray() || symbol.getConstArray().size() == 0)
                               {
                                   return;
                               }
                               const glslang::TConstUnionArray& values = symbol.getConstArray();
                               const bool doubles = symbol.getType().containsBasicType(glslang::EbtDouble);
                               std::vector<uint32_t> words;
                               words.reserve(static_cast<size_t>(values.size()));
                               for (int i = 0; i < values.size(); ++i)
                               {
                                   AppendWords(values[i], doubles, &words);
                               }
                               // The size counts words, not elements: a float4 array of 3 gives
                               // 12, and a double4 array of 3 gives 24.
                               tables.push_back({symbol.getName().c_str(), words.size(),
                                                 ConstantTable::Digest(ConstantTable::Seed, words)});
                           });
    return tables;
}

}  // namespace Kiv::GpuShader
