#pragma once
#include <cstddef>
#include <string>

class ScriptGraph;

namespace Kiv::Script
{
// A pure node (one without exec pins) runs again at every read of its outputs, and reads its inputs the
// same way, so a chain of pure nodes is evaluated by recursion. A graph whose pure nodes feed each other in
// a cycle would recurse forever, and a very long chain would exhaust the stack: graph files with either
// are refused.
inline constexpr std::size_t MaxPureChainLength = 256;

// True when the graph's pure nodes form no cycle and no chain longer than MaxPureChainLength; otherwise
// false with the reason in problem.
bool CheckPureNodeChains(const ScriptGraph& graph, std::string& problem);
}  // namespace Kiv::Script
