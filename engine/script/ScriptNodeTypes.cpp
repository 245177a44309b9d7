/*
 * Fills the type registry with the node classes that can be created by name. Each call pairs a
 * class with a text key, builds a record of its create and destroy functions, and constructs one
 * default instance on the spot. The registry then files the class under the schemas GetNodeSchemas
 * returns for that instance. No display record is made, so FindTypeByName finds these names while
 * FindValueTypeByName gives null for them.
 */
#include "engine/script/ScriptNodeTypes.h"

#include "engine/script/SGNode_ActorBreak.h"
#include "engine/script/SGNode_ActorUpdate.h"
#include "engine/script/SGNode_BeginPlay.h"
#include "engine/script/SGNode_Branch.h"
#include "engine/script/SGNode_ClearConsole.h"
#include "engine/script/SGNode_DelayNode.h"
#include "engine/script/SGNode_FlipFlop.h"
#include "engine/script/SGNode_FloatToString.h"
#include "engine/script/SGNode_ForLoop.h"
#include "engine/script/SGNode_FormatString.h"
#include "engine/script/SGNode_GreatherThen.h"
#include "engine/script/SGNode_IntToString.h"
#include "engine/script/SGNode_LessThen.h"
#include "engine/script/SGNode_MathAbs.h"
#include "engine/script/SGNode_MathAdd.h"
#include "engine/script/SGNode_MathAtan2.h"
#include "engine/script/SGNode_MathAtan2Deg.h"
#include "engine/script/SGNode_MathCos.h"
#include "engine/script/SGNode_MathCosDeg.h"
#include "engine/script/SGNode_MathDiv.h"
#include "engine/script/SGNode_MathMax.h"
#include "engine/script/SGNode_MathMin.h"
#include "engine/script/SGNode_MathMul.h"
#include "engine/script/SGNode_MathSin.h"
#include "engine/script/SGNode_MathSinDeg.h"
#include "engine/script/SGNode_MathSub.h"
#include "engine/script/SGNode_PrintString.h"
#include "engine/script/SGNode_RandomNumber.h"
#include "engine/script/SGNode_RedirectNode.h"
#include "engine/script/SGNode_ScalarLerp.h"
#include "engine/script/SGNode_Self.h"
#include "engine/script/SGNode_Sequence.h"
#include "engine/script/SGNode_StringConcat.h"
#include "engine/script/SGNode_SwitchCase.h"
#include "engine/script/SGNode_TickEvent.h"
#include "engine/script/SGNode_Timeline.h"
#include "engine/script/SGNode_UnregisterHandle.h"
#include "engine/script/SGNode_Vec3Break.h"
#include "engine/script/SGNode_Vec3Make.h"
#include "engine/script/SGNode_VectorAdd.h"
#include "engine/script/SGNode_VectorCross.h"
#include "engine/script/SGNode_VectorDot.h"
#include "engine/script/SGNode_VectorLength.h"
#include "engine/script/SGNode_VectorLerp.h"
#include "engine/script/SGNode_VectorMul.h"
#include "engine/script/SGNode_VectorMulScalar.h"
#include "engine/script/SGNode_VectorNormalize.h"
#include "engine/script/SGNode_VectorSub.h"
#include "engine/script/SGNode_VectorToString.h"
#include "engine/script/SGNode_While.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/TestEventNode.h"

// The value types must be in place first because the pins of each default instance look up their
// types while the node is being constructed, and FindType throws for a type it does not know. A
// second call would append another 52 records that the type and name indexes never point to, since
// the first registration keeps each entry.
void RegisterScriptNodeTypes(ScriptTypeRegistry& registry)
{
    // Records are appended in call order and GetTypeAt reads them by position, so inserting or
    // moving a line shifts the index of the entries after it.
    registry.RegisterNodeType<SGNode_ActorBreak>("ActorBreak");
    registry.RegisterNodeType<SGNode_ActorUpdate>("ActorUpdate");
    registry.RegisterNodeType<SGNode_BeginPlay>("BeginPlay");
    // The key is the whole string and need not follow the class name: looking up "Self" does not
    // match this entry, "SelfNode" does.
    registry.RegisterNodeType<SGNode_Self>("SelfNode");
    // RegisterInternalTypes has already registered this class as "INTERNAL_CustomEvent", so this
    // call adds a second record for the same type. The new name leads to the new record, but
    // FindType on the class still returns the internal one. A node whose name is read back through
    // its type therefore reports "INTERNAL_CustomEvent", not "CustomEventNode".
    registry.RegisterNodeType<ScriptGraphCustomEvent>("CustomEventNode");
    registry.RegisterNodeType<TestEventNode>("TestEventNode");
    registry.RegisterNodeType<SGNode_TickEvent>("TicksEvent");
    registry.RegisterNodeType<SGNode_IntToString>("IntToString");
    registry.RegisterNodeType<SGNode_FloatToString>("FloatToString");
    registry.RegisterNodeType<SGNode_VectorToString>("VectorToString");
    registry.RegisterNodeType<SGNode_RandomNumber>("RandomNumber");
    registry.RegisterNodeType<SGNode_ClearConsole>("ClearConsole");
    registry.RegisterNodeType<SGNode_Timeline>("Timeline");
    registry.RegisterNodeType<SGNode_RedirectNode>("RedirectNode");
    registry.RegisterNodeType<SGNode_FlipFlop>("FlipFlop");
    registry.RegisterNodeType<SGNode_FormatString>("FormatString");
    registry.RegisterNodeType<SGNode_StringConcat>("StringConcat");
    registry.RegisterNodeType<SGNode_PrintString>("PrintString");
    registry.RegisterNodeType<SGNode_MathAdd>("MathAdd");
    registry.RegisterNodeType<SGNode_MathSub>("MathSub");
    registry.RegisterNodeType<SGNode_MathMul>("MathMul");
    registry.RegisterNodeType<SGNode_MathDiv>("MathDiv");
    registry.RegisterNodeType<SGNode_MathAbs>("MathAbs");
    registry.RegisterNodeType<SGNode_MathMax>("MathMax");
    registry.RegisterNodeType<SGNode_MathMin>("MathMin");
    // The plain and Deg forms are separate classes, which gives each a type identity and a record
    // of its own. One class under two names would be found by type under the first name only.
    registry.RegisterNodeType<SGNode_MathSin>("MathSin");
    registry.RegisterNodeType<SGNode_MathSinDeg>("MathSinDeg");
    registry.RegisterNodeType<SGNode_MathCos>("MathCos");
    registry.RegisterNodeType<SGNode_MathCosDeg>("MathCosDeg");
    registry.RegisterNodeType<SGNode_MathAtan2>("MathAtan2");
    registry.RegisterNodeType<SGNode_MathAtan2Deg>("MathAtan2Deg");
    registry.RegisterNodeType<SGNode_ScalarLerp>("ScalarLerp");
    registry.RegisterNodeType<SGNode_Vec3Break>("Vec3Break");
    registry.RegisterNodeType<SGNode_Vec3Make>("Vec3Make");
    registry.RegisterNodeType<SGNode_VectorAdd>("VectorAdd");
    registry.RegisterNodeType<SGNode_VectorSub>("VectorSub");
    registry.RegisterNodeType<SGNode_VectorMul>("VectorMul");
    registry.RegisterNodeType<SGNode_VectorMulScalar>("VectorMulScalar");
    registry.RegisterNodeType<SGNode_VectorDot>("VectorDot");
    registry.RegisterNodeType<SGNode_VectorLength>("VectorLength");
    registry.RegisterNodeType<SGNode_VectorCross>("VectorCross");
    registry.RegisterNodeType<SGNode_VectorNormalize>("VectorNormalize");
    registry.RegisterNodeType<SGNode_VectorLerp>("VectorLerp");
    registry.RegisterNodeType<SGNode_Branch>("Branch");
    // The spelling is part of the key. Changing it here alone would make FindTypeByName return
    // null for a graph file that holds the present name.
    registry.RegisterNodeType<SGNode_GreatherThen>("GreatherThen");
    registry.RegisterNodeType<SGNode_LessThen>("LessThen");
    registry.RegisterNodeType<SGNode_While>("While");
    registry.RegisterNodeType<SGNode_ForLoop>("ForLoop");
    registry.RegisterNodeType<SGNode_Sequence>("Sequence");
    registry.RegisterNodeType<SGNode_SwitchCase>("SwitchCase");
    registry.RegisterNodeType<SGNode_DelayNode>("DelayNode");
    // A further node type needs its header included above, a default constructor, and a name and
    // class not registered before; adding it at the end keeps the positions of the entries above.
    registry.RegisterNodeType<SGNode_UnregisterHandle>("UnregisterHandle");
}
