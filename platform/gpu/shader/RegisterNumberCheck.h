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
// case. A constant's place in its buffer ("packoffset(c3)", a loose "register(c3)") is no slot, but the
// front end wraps it round too (it multiplies by 16 in 32 bits): a place past the buffer's 4096 constants is
// refused here as well.
#include <optional>
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class RegisterNumberCheck
{
public:
    // Null when every b, t, s and u register and every constant's place the text gives fits; otherwise the
    // refusal naming the first that does not: "texture t: it takes slot t65536; a shader stage has 128
    // shader-resource slots (t0 to t127)", "constant b: it is placed at c4096; a constant buffer holds at
    // most 4096 16-byte constants (c0 to c4095)".
    static std::optional<std::string> Find(std::string_view preprocessed);
};

}  // namespace Kiv::GpuShader
