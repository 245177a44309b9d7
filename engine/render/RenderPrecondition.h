#pragma once

// A renderer precondition that the caller broke: an empty name, recording on a finished command list,
// executing a list that holds no recording, opening a list twice. These are programming errors, not
// run-time conditions: the call is refused, and the reason is logged so that it shows in a debugger's
// output and in test logs. Returns `holds`.
// Logs the broken precondition; false.
bool RenderPreconditionBroken(const char* what);
inline bool RenderPrecondition(bool holds, const char* what)
{
    return holds || RenderPreconditionBroken(what);
}
