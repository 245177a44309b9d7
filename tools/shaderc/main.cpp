/*
 * Hands the arguments after the program name to ShaderCompilerTool and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/shaderc/ShaderCompilerTool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return Kiv::Tools::ShaderCompilerTool::Run(args, std::cerr);
}
