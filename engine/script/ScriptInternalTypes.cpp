#include "engine/script/SGNode_GetVariable.h"
#include "engine/script/SGNode_SetVariable.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/ValueByteForms.h"

// The types the scripting core relies on, registered once right after the registry is constructed. The
// null-pointer type is already owned by "Null", so "Any" is reachable by name only.
void ScriptTypeRegistry::RegisterInternalTypes()
{
    RegisterType<std::nullptr_t>("Any", {32, 32, 32, 255}, true);
    RegisterType<ScriptTypes::LatentHandle>("Latent Handle", {0, 64, 245, 255}, false);
    RegisterType<ScriptTypes::CustomEventPtr>("CustomEventPtr", {255, 0, 0, 255},
                                              &Kiv::Script::SerializeFixedSize<8>,
                                              &Kiv::Script::DeserializeReference, true, nullptr);
    RegisterNodeType<ScriptGraphCustomEvent>("INTERNAL_CustomEvent");
    RegisterNodeType<SGNode_GetVariable>("INTERNAL_GenericGetVariable");
    RegisterNodeType<SGNode_SetVariable>("INTERNAL_GenericSetVariable");
}
