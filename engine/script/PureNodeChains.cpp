/*
 * Walks the data edges backwards from each pure node to the pure nodes that feed it, and refuses
 * the graph at the first cycle or overlong chain. A node's chain length is kept once known, so a
 * source that many nodes read is walked only once. Nodes with exec pins end a chain: they are
 * neither starting points nor sources.
 */
#include "engine/script/PureNodeChains.h"

#include <fmt/format.h>

#include <unordered_map>
#include <vector>

#include "engine/script/ScriptGraph.h"

namespace Kiv::Script
{
namespace
{
// The pure nodes whose outputs feed the node's data inputs.
std::vector<const ScriptGraphNode*> PureSources(const ScriptGraph& graph, const ScriptGraphNode& node)
{
    std::vector<const ScriptGraphNode*> sources;
    for (const auto& [pinId, pin] : node.GetPins())
    {
        if (pin.IsOutput() || pin.IsExec())
        {
            continue;
        }
        for (const std::int32_t edgeId : pin.GetEdges())
        {
            // An edge that is not found, or has no output pin or owner, feeds nothing and is
            // skipped. A source linked to two pins is listed twice, which costs the walk only a
            // second lookup.
            const ScriptGraphEdge* edge = graph.FindEdge(edgeId);
            const ScriptGraphPin* output = edge == nullptr ? nullptr : edge->GetOutputPin();
            const ScriptGraphNode* source = output == nullptr ? nullptr : output->GetOwner();
            if (source != nullptr && !source->HasExecPins())
            {
                sources.push_back(source);
            }
        }
    }
    return sources;
}
}  // namespace

bool CheckPureNodeChains(const ScriptGraph& graph, std::string& problem)
{
    // Depth-first over the pure nodes with an explicit stack (the check must not recurse either): a node
    // met again while it is still on the stack closes a cycle; a finished node knows its longest chain.
    constexpr std::size_t OnStack = 0;
    // A finished length is at least 1, which leaves 0 free as the mark for a node still on the
    // stack.
    std::unordered_map<const ScriptGraphNode*, std::size_t> chainLength;  // OnStack while being visited
    struct Frame
    {
        const ScriptGraphNode* node;
        std::vector<const ScriptGraphNode*> sources;
        std::size_t next = 0;
        std::size_t longest = 0;
    };
    std::vector<Frame> stack;
    for (const auto& [id, owned] : graph.GetNodes())
    {
        const ScriptGraphNode* root = owned.get();
        if (root == nullptr || root->HasExecPins() || chainLength.contains(root))
        {
            continue;
        }
        chainLength.emplace(root, OnStack);
        stack.push_back(Frame{root, PureSources(graph, *root)});
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next == frame.sources.size())
            {
                // The node itself plus the longest chain feeding it: when A feeds B and B feeds C,
                // they finish with 1, 2 and 3. A length of 256 passes and 257 is refused.
                const std::size_t length = frame.longest + 1;
                if (length > MaxPureChainLength)
                {
                    problem = fmt::format("a chain of pure nodes is longer than {}", MaxPureChainLength);
                    return false;
                }
                chainLength[frame.node] = length;
                stack.pop_back();
                if (!stack.empty())
                {
                    stack.back().longest = std::max(stack.back().longest, length);
                }
                continue;
            }
            // The index moves on before any push: push_back may reallocate the stack and leave the
            // frame reference dangling, so nothing may use it after the push in this pass.
            const ScriptGraphNode* source = frame.sources[frame.next++];
            const auto known = chainLength.find(source);
            if (known == chainLength.end())
            {
                chainLength.emplace(source, OnStack);
                stack.push_back(Frame{source, PureSources(graph, *source)});
            }
            else if (known->second == OnStack)
            {
                // This also catches a node linked straight to itself, because a node is marked
                // before its sources are looked at.
                problem = fmt::format("the pure node {} feeds itself through a cycle", source->GetName());
                return false;
            }
            else
            {
                frame.longest = std::max(frame.longest, known->second);
            }
        }
    }
    return true;
}
}  // namespace Kiv::Script
