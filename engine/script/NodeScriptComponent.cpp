/*
 * Gives an actor its own script graph and the editor that loads it. Init reads the file and then
 * registers with the manager, which later calls BeginPlay; until then awaitingBeginPlay makes
 * Update hold TickEvent back. Destruction goes the other way: unregister, stop the graph, clear
 * its handles, then free the editor and the graph.
 */
#include "engine/script/NodeScriptComponent.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphEditor.h"
#include "engine/world/level/ComponentRecords.h"

NodeScriptComponent::NodeScriptComponent(Actor* owner)
    : Component(owner),
      graph(std::make_unique<ScriptGraph>()),
      editor(std::make_unique<ScriptGraphEditor>(*graph))
{
    graph->SetOwner(owner);
    arguments.max_load_factor(1.0f);
    // At least 8 buckets at a load factor of 1, so up to 8 arguments fit without a rehash.
    arguments.rehash(8);
}

NodeScriptComponent::~NodeScriptComponent()
{
    // A level reset clears the manager first; a component destroyed otherwise (an actor dropped by a
    // cancelled spawn) must not stay listed.
    if (auto* manager = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>())
    {
        // Must come before the graph is freed: Unregister asks this component for its graph to
        // find it in the tick list.
        manager->Unregister(this);
    }
    if (graph != nullptr)
    {
        graph->StopGraph();
        graph->ClearLatentHandles();
    }
    // The editor was built on a reference to the graph, so it goes first.
    editor.reset();
    graph.reset();
}

void NodeScriptComponent::Init(const ComponentRecord& record)
{
    const auto* script = dynamic_cast<const NodeScriptComponentRecord*>(&record);
    if (graph == nullptr || editor == nullptr || record.kind != NodeScriptKind || script == nullptr ||
        script->scriptName.empty())
    {
        return;
    }
    const std::filesystem::path path = ResolveAssetPath("Scripts/" + script->scriptName);
    std::string bytes;
    if (Kiv::ContentFile::Read(path, Kiv::ContentBounds::Description, bytes) ==
        Kiv::ContentFile::Outcome::Read)
    {
        // Stays the reason for an empty file, since LoadGraph is then not called.
        std::string why = "it is empty";
        if (bytes.empty() ||
            !editor->LoadGraph(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                               &why))
        {
            Kiv::RefusedFiles::Report("Script graph", path, why);
        }
    }
    if (auto* manager = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>())
    {
        // Comes after the load because Register looks for TickEvent in the graph at once. A file
        // that could not be read or was refused does not prevent the registration.
        manager->Register(this);
    }
}

void NodeScriptComponent::BeginPlay()
{
    // Cleared even when the graph has no BeginPlay, or Update would never fire its TickEvent.
    awaitingBeginPlay = false;
    if (graph != nullptr && graph->HasEntryPoint("BeginPlay"))
    {
        graph->CallEntryPoint("BeginPlay", nullptr);
    }
}

void NodeScriptComponent::Update(float deltaSeconds)
{
    SetScriptArg<float>(arguments, "Delta Time", deltaSeconds);
    if (!awaitingBeginPlay && graph->HasEntryPoint("TickEvent"))
    {
        graph->CallEntryPoint("TickEvent", &arguments);
    }
}
