#pragma once

class ScriptTypeRegistry;

// Registers the 52 public node types under the names graph files use, in their fixed order. Called once
// at start-up, after the value types.
void RegisterScriptNodeTypes(ScriptTypeRegistry& registry);
