/*
 * Finds the global symbols of a linked stage in glslang's tree. Tree fetches the stage's root, and
 * ForEach looks through the root's direct children for the linker-objects aggregate and passes its
 * symbols to the callback.
 */
#include "platform/gpu/shader/worker/LinkerObjects.h"

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>

namespace Kiv::GpuShader
{

TIntermNode* LinkerObjects::Tree(const glslang::TProgram& program, EShLanguage language)
{
    const glslang::TIntermediate* intermediate = program.getIntermediate(language);
    return intermediate ? intermediate->getTreeRoot() : nullptr;
}

void LinkerObjects::ForEach(TIntermNode* tree,
                            const std::function<void(const glslang::TIntermSymbol&)>& visit)
{
    // The linker gathers the globals in one aggregate at the root's end.
    glslang::TIntermAggregate* root = tree ? tree->getAsAggregate() : nullptr;
    // A null tree, or a root that is no aggregate, ends the walk without a visit.
    if (root == nullptr)
    {
        return;
    }
    for (TIntermNode* node : root->getSequence())
    {
        glslang::TIntermAggregate* objects = node ? node->getAsAggregate() : nullptr;
        // Other children, such as function bodies, are passed over.
        if (objects == nullptr || objects->getOp() != glslang::EOpLinkerObjects)
        {
            continue;
        }
        for (TIntermNode* object : objects->getSequence())
        {
            if (const glslang::TIntermSymbol* symbol = object ? object->getAsSymbolNode() : nullptr)
            {
                visit(*symbol);
            }
        }
    }
}

}  // namespace Kiv::GpuShader
