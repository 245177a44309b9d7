#pragma once
// The build-time shader compiler: HLSL file in, ".cso" container out. It refuses (and the build fails)
// when the source does not compile (among others when it goes beyond what a Direct3D 11 device runs), when
// a cbuffer is not laid out as std140 or when reflection's tight offsets differ from the compiler's, naming
// the file, the cbuffer and the member.
#include <ostream>
#include <string>
#include <vector>

namespace Kiv::Tools
{

class ShaderCompilerTool
{
public:
    // Arguments: <source.hlsl> <output.cso> [--depfile <file>]. Messages go to err. Returns the exit code.
    static int Run(const std::vector<std::string>& args, std::ostream& err);
};

}  // namespace Kiv::Tools
