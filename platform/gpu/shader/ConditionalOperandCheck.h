#pragma once
// Refuses, in preprocessed HLSL text, a conditional expression whose last operand is a name that nothing in
// the text declares ("c ? 1 : position", "c ? 1 : (position)", "c ? 1 : d ? 2 : position", "c ? 1 : posi
// tion"): the HLSL front end then makes no node for the whole condition, and a return, an argument, an
// index or an operand that takes its value crashes on the missing node instead of reporting the unknown
// name. Where an operator, a member, an element or a call continues the name, the front end reports it.
// A name counts as declared where it follows a type (a word other than "return", "case" or "else", a
// template's '>' or a struct's '}') or a ',' (declarators listed after one type), and is not a function's
// name (followed by '('); the front end reports what is left over.
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class ConditionalOperandCheck
{
public:
    // False with a message naming the operand when a conditional's last operand is an undeclared name.
    static bool Check(std::string_view text, std::string* error);
};

}  // namespace Kiv::GpuShader
