/*
 * Fills a script type registry with the built-in value types, pairing each C++ type from
 * ScriptTypes with its registered name and handlers. Float, Integer and the vectors name no byte
 * handlers here, while the other types pass a writer and a reader. A null last argument means that
 * no inspector is given for that type.
 */
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/ValueByteForms.h"
#include "engine/script/ValueInspectors.h"

using namespace Kiv::Script;

void RegisterScriptValueTypes(ScriptTypeRegistry& registry)
{
    registry.RegisterType<ScriptTypes::Float>("Float", {156, 246, 60, 255}, false, &InspectFloat);
    // The reader stores null whatever the bytes hold, so an address that was written out never
    // comes back as a pointer.
    registry.RegisterType<ScriptTypes::Void>("Void", {50, 50, 255, 255}, &SerializeFixedSize<8>,
                                             &DeserializeReference, true, nullptr);
    registry.RegisterType<ScriptTypes::Integer>("Integer", {0, 246, 140, 255}, false, &InspectInteger);
    // A vector object holds pointers to its elements, so the elements have to be written one by
    // one instead of copying the object's bytes.
    registry.RegisterType<ScriptTypes::FloatList>("Float List", {0, 246, 140, 255}, &SerializeFloatList,
                                                  &DeserializeFloatList, false, nullptr);
    // Reading needs its own handler because a byte such as 2 is no valid bool; DeserializeBool
    // turns it into true.
    registry.RegisterType<ScriptTypes::Boolean>("Boolean", {255, 48, 0, 255}, &SerializeFixedSize<1>,
                                                &DeserializeBool, false, &InspectBoolean);
    registry.RegisterType<ScriptTypes::Vector2>("Vector2", {250, 200, 35, 255}, false, &InspectVector2);
    registry.RegisterType<ScriptTypes::Vector3>("Vector3", {250, 200, 35, 255}, false, &InspectVector3);
    registry.RegisterType<ScriptTypes::Vector4>("Vector4", {250, 200, 35, 255}, false, &InspectVector4);
    registry.RegisterType<ScriptTypes::CurveFloat>("Curve float", {250, 200, 35, 255}, &SerializeCurve,
                                                   &DeserializeCurve, false, nullptr);
    registry.RegisterType<ScriptTypes::ActorRef>("Actor", {50, 155, 155, 255}, &SerializeReference,
                                                 &DeserializeReference, false, nullptr);
    registry.RegisterType<ScriptTypes::String>("String", {250, 0, 208, 255}, &SerializeString,
                                               &DeserializeString, false, &InspectString);
}
