/*
 * Draws the Dear ImGui widgets through which script values are edited by hand. Each inspector
 * first gets a typed pointer through Expect and gives up if the type does not match. Number and
 * checkbox widgets then write directly into the value's storage, whereas text goes through a local
 * buffer. The three vector inspectors only collect component pointers and leave the drawing to
 * InspectComponents. The code must run inside an ImGui frame with a current window.
 */
#include "engine/script/ValueInspectors.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Logging.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/script/ScriptValue.h"

namespace Kiv::Script
{
namespace
{
// Wraps As so that a mismatch is logged under the inspector's own type name. The pointer belongs
// to the value and must not be kept beyond the call.
template <typename T>
T* Expect(ScriptValue& value, std::string_view typeName)
{
    T* typed = value.As<T>();
    if (typed == nullptr)
    {
        KIV_LOG_ERROR("The {} inspector was given a value of another type", typeName);
    }
    return typed;
}

// Measured with the current font, so widget widths follow the font size instead of being fixed in
// pixels.
float TextWidth(const char* text)
{
    return ImGui::CalcTextSize(text).x;
}

// Draws the component inputs of a vector: a new line, then per component its letter and a float input.
bool InspectComponents(std::string_view pinName, float* const* components, int count)
{
    // One letter per component, so count may be at most 4.
    static constexpr const char* letters[] = {"X", "Y", "Z", "W"};
    const float width = TextWidth("0.00000000");
    ImGui::SetNextItemWidth(width);
    ImGui::NewLine();
    bool edited = false;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            ImGui::SetNextItemWidth(width);
        }
        ImGui::Text("%s", letters[i]);
        ImGui::SameLine(0.0f, -1.0f);
        // Text after "##" is not displayed but still forms the widget's ID. For a pin named
        // "Offset" the IDs are "##X-Offset", "##Y-Offset" and so on, which keeps the components
        // apart from each other and from those of other pins.
        const std::string label = fmt::format("##{}-{}", letters[i], pinName);
        ImGui::InputFloat(label.c_str(), components[i], 0.0f, 0.0f, "%.3f", 0);
        edited = ImGui::IsItemDeactivatedAfterEdit();
    }
    return edited;
}
}  // namespace

bool InspectFloat(std::string_view pinName, ScriptValue& value)
{
    float* number = Expect<float>(value, "Float");
    if (number == nullptr)
    {
        return false;
    }
    ImGui::SetNextItemWidth(TextWidth("0.0000"));
    const std::string label(pinName);
    ImGui::InputFloat(label.c_str(), number, 0.0f, 0.0f, "%.1f", 0);
    // The input may change the number while the user is still typing; the return value is true
    // only in the frame where the widget is left after a change.
    return ImGui::IsItemDeactivatedAfterEdit();
}

bool InspectInteger(std::string_view pinName, ScriptValue& value)
{
    auto* number = Expect<std::int32_t>(value, "Integer");
    if (number == nullptr)
    {
        return false;
    }
    ImGui::SetNextItemWidth(TextWidth("0.0000"));
    const std::string label(pinName);
    // Both steps are 0, which hides the plus and minus buttons.
    ImGui::InputInt(label.c_str(), number, 0, 0, 0);
    return ImGui::IsItemDeactivatedAfterEdit();
}

bool InspectBoolean(std::string_view pinName, ScriptValue& value)
{
    bool* flag = Expect<bool>(value, "Boolean");
    if (flag == nullptr)
    {
        return false;
    }
    ImGui::SetNextItemWidth(TextWidth("0.00000000"));
    const std::string label(pinName);
    ImGui::Checkbox(label.c_str(), flag);
    return ImGui::IsItemDeactivatedAfterEdit();
}

bool InspectVector2(std::string_view pinName, ScriptValue& value)
{
    auto* vector = Expect<CommonUtilities::Vector2<float>>(value, "Vector2");
    if (vector == nullptr)
    {
        return false;
    }
    // These point into the value itself, so an edit lands there without any copying back.
    float* const components[] = {&vector->x, &vector->y};
    return InspectComponents(pinName, components, 2);
}

bool InspectVector3(std::string_view pinName, ScriptValue& value)
{
    auto* vector = Expect<CommonUtilities::Vector3<float>>(value, "Vector3");
    if (vector == nullptr)
    {
        return false;
    }
    float* const components[] = {&vector->x, &vector->y, &vector->z};
    return InspectComponents(pinName, components, 3);
}

bool InspectVector4(std::string_view pinName, ScriptValue& value)
{
    auto* vector = Expect<CommonUtilities::Vector4<float>>(value, "Vector4");
    if (vector == nullptr)
    {
        return false;
    }
    float* const components[] = {&vector->x, &vector->y, &vector->z, &vector->w};
    return InspectComponents(pinName, components, 4);
}

bool InspectString(std::string_view pinName, ScriptValue& value)
{
    // Tested ahead of Expect so that a value without storage is skipped silently instead of being
    // logged as a type mismatch.
    if (value.GetStorage() == nullptr)
    {
        return false;
    }
    auto* text = Expect<std::string>(value, "String");
    if (text == nullptr)
    {
        return false;
    }
    char buffer[256] = {};
    // One of the 256 bytes is reserved for the terminator, so a text of 300 bytes shows its first
    // 255.
    const std::size_t length = std::min<std::size_t>(text->size(), 255);
    std::memcpy(buffer, text->data(), length);
    buffer[length] = '\0';
    const std::string label = fmt::format("##{}", pinName);
    // The height follows the number of lines in the shown text, plus a small margin.
    const ImVec2 size(100.0f, ImGui::CalcTextSize(buffer).y + 5.0f);
    // The string is assigned only when the widget reports a change, so merely displaying a text
    // never alters it. An edit replaces the whole string with the buffer up to its terminator.
    if (ImGui::InputTextMultiline(label.c_str(), buffer, sizeof(buffer), size, 0, nullptr))
    {
        text->assign(buffer);
    }
    return ImGui::IsItemDeactivatedAfterEdit();
}
}  // namespace Kiv::Script
