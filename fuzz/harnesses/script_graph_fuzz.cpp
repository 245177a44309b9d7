// Script graph files (BSON), loaded into a graph as a script component loads them, then torn down as the
// component does.
// Seeds: Scripts/*.data
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/script/NodeScriptManager.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphEditor.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::NodeScriptManager().RegisterScriptTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto graph = std::make_unique<ScriptGraph>();
    auto editor = std::make_unique<ScriptGraphEditor>(*graph);
    editor->LoadGraph(std::span<const std::uint8_t>(data, size));
    graph->StopGraph();
    graph->ClearLatentHandles();
    editor.reset();
    graph.reset();
    return 0;
}
