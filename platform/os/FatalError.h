#pragma once
#include <string_view>

namespace Kiv::Platform
{
// Reports an error that ends the program: always on standard error, and in a modal error box when a
// display is there to show one (never under the headless drivers, where a box would wait forever).
void ReportFatalError(std::string_view caption, std::string_view text);

// True when a modal message box can be shown and answered.
bool CanShowMessageBox();
}  // namespace Kiv::Platform
