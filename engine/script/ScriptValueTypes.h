#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Curve.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/script/ScriptGraphLantentHandle.h"

class Actor;
class ScriptGraphCustomEvent;
class ScriptTypeRegistry;

// The C++ types behind the script value types, by registered name.
namespace ScriptTypes
{
using Float = float;
using Void = void*;
using Integer = std::int32_t;
using FloatList = std::vector<float>;
using Boolean = bool;
using Vector2 = CommonUtilities::Vector2<float>;
using Vector3 = CommonUtilities::Vector3<float>;
using Vector4 = CommonUtilities::Vector4<float>;
using CurveFloat = CommonUtilities::Curve<float>;
using ActorRef = Actor*;
using String = std::string;
using LatentHandle = ScriptGraphLantentHandle;
using CustomEventPtr = ScriptGraphCustomEvent*;
}  // namespace ScriptTypes

// Registers the eleven public value types in their fixed order ("Float", "Void", "Integer", "Float List",
// "Boolean", "Vector2", "Vector3", "Vector4", "Curve float", "Actor", "String"). Called once at start-up,
// before any node type that uses them is registered.
void RegisterScriptValueTypes(ScriptTypeRegistry& registry);
