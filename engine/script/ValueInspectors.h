#pragma once
#include <string_view>

class ScriptValue;

// Dear ImGui widgets that edit one script value in the current window. Each returns true when an edit of
// its last widget ended this frame. A value of another type draws nothing and returns false.
namespace Kiv::Script
{
bool InspectFloat(std::string_view pinName, ScriptValue& value);
bool InspectInteger(std::string_view pinName, ScriptValue& value);
bool InspectBoolean(std::string_view pinName, ScriptValue& value);
bool InspectVector2(std::string_view pinName, ScriptValue& value);
bool InspectVector3(std::string_view pinName, ScriptValue& value);
bool InspectVector4(std::string_view pinName, ScriptValue& value);
bool InspectString(std::string_view pinName, ScriptValue& value);
}  // namespace Kiv::Script
