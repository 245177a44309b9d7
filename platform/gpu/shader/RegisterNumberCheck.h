#pragma once
// Registers whose number the HLSL front end cannot hold, found in preprocessed HLSL text before it parses.
// The front end keeps a register's number in 16 bits, the highest of them meaning "no register": it would
// bind "register(t65537)" at t1, beside whatever the source puts there, and "register(t65535)" as though
// no register were given. Direct3D's compiler refuses a register past its class's slots and names it, so
// such a declaration is refused here, with the wording of the slot limit (ResourceSlots.h) and the number
// as written, whether the code reads the resource or not. Registers within 16 bits are left to the limit
// check on the compiled code, which looks at what the code reads.
//
// Every form a register takes is read: "register(t3)", with a shader profile ("register(ps_5_0, t3)"), an
// element offset added ("register(t3[2])") or a space ("register(t3, space1)"), the class letter in either
// case. A loose constant's place in its buffer ("register(c3)", "packoffset(c3)") is no slot, and is
// left to the front end.
#include <optional>
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class RegisterNumberCheck
{
public:
    // Null when every b, t, s and u register the text gives fits; otherwise the refusal naming the first
    // that does not: "texture t: it takes slot t65536; a shader stage has 128 shader-resource slots (t0 to
    // t127)".
    static std::optional<std::string> Find(std::string_view preprocessed);
};

}  // namespace Kiv::GpuShader
