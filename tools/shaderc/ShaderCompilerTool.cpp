/*
 * Takes one HLSL source through a chain of steps, each of which can end the run: reading,
 * compiling, reflection, the constant buffer layout checks and a trial translation to GLSL. Only
 * when all have passed is the serialized shader written, followed by the dependency file if one
 * was asked for. Wrong arguments return 2, later failures 1. A failed dependency file therefore
 * leaves the new shader in place although the run returns 1.
 */
#include "tools/shaderc/ShaderCompilerTool.h"

#include <filesystem>
#include <fstream>

#include "platform/gpu/shader/CbufferLayout.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"
#include "platform/os/RegularFile.h"

namespace Kiv::Tools
{
namespace
{

namespace fs = std::filesystem;
using namespace Kiv::GpuShader;

std::string EscapeDepPath(const std::string& path)
{
    std::string out;
    for (char c : path)
    {
        if (c == ' ' || c == '#' || c == '$')
        {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Writes beside the target under the added suffix ".tmp" and then renames, so a write that reports
// failure returns before an earlier output is touched.
bool WriteFile(const fs::path& path, const void* data, size_t size)
{
    std::error_code ec;
    // The result is not checked here: without the directory the open below fails, and rename sets
    // ec anew.
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file || !file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)))
        {
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

int ShaderCompilerTool::Run(const std::vector<std::string>& args, std::ostream& err)
{
    std::string source;
    std::string output;
    std::string depfile;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // The index test keeps ++i within the list. A last --depfile without a value is treated as
        // a plain argument, so after a source and an output it is refused.
        if (args[i] == "--depfile" && i + 1 < args.size())
        {
            depfile = args[++i];
        }
        else if (source.empty())
        {
            source = args[i];
        }
        else if (output.empty())
        {
            output = args[i];
        }
        else
        {
            err << "kiv_shaderc: unexpected argument " << args[i] << '\n';
            return 2;
        }
    }
    if (source.empty() || output.empty())
    {
        err << "usage: kiv_shaderc <source.hlsl> <output.cso> [--depfile <file>]\n";
        return 2;
    }
    const auto stage = StageFromFileName(source);
    if (!stage)
    {
        err << source << ": error: the file name ends in none of _VS, _PS, _GS, _CS\n";
        return 1;
    }
    // A regular file of bounded size only: a FIFO would hold the build until a writer came.
    std::string text;
    std::string why;
    if (!Platform::ReadRegularFile(source, HlslCompiler::MaxSourceBytes, text, why))
    {
        err << source << ": error: cannot read the file: " << why << '\n';
        return 1;
    }
    // From /w, "x/../a.hlsl" becomes "/w/a.hlsl", so messages and dependencies do not hang on the
    // working directory. Symbolic links are not resolved.
    const std::string sourcePath = fs::absolute(source).lexically_normal().string();

    HlslCompileResult compiled = HlslCompiler::Compile(text, sourcePath, *stage);
    if (!compiled.ok)
    {
        err << compiled.diagnostics;
        return 1;
    }
    if (!compiled.diagnostics.empty())
    {
        err << compiled.diagnostics;  // warnings
    }

    HlslReflection reflection;
    std::string error;
    if (!ShaderReflector::Reflect(compiled.shader, &reflection, &error, true))
    {
        err << sourcePath << ": error: reflection failed: " << error << '\n';
        return 1;
    }
    // The loop goes on after a problem so that one run reports each faulty buffer. The offsets are
    // compared only for a buffer that passed the std140 check.
    bool layoutOk = true;
    for (const ReflectedConstantBuffer& buffer : reflection.constantBuffers)
    {
        if (auto problem = CbufferLayout::CheckStd140(buffer))
        {
            err << sourcePath << ": error: " << *problem << '\n';
            layoutOk = false;
        }
        else if (auto mismatch = CbufferLayout::CheckTightOffsets(buffer))
        {
            err << sourcePath << ": error: " << *mismatch << '\n';
            layoutOk = false;
        }
    }
    if (!layoutOk)
    {
        return 1;
    }
    // The GL layer will need GLSL from this at run time: make sure it can be produced.
    const GlslResult glsl = GlslTranslator::Translate(compiled.shader);
    // Only success or failure counts here; the generated GLSL is not stored.
    if (!glsl.ok)
    {
        err << sourcePath << ": error: GLSL generation failed: " << glsl.error << '\n';
        return 1;
    }

    const std::vector<uint8_t> bytes = compiled.shader.Serialize();
    if (!WriteFile(output, bytes.data(), bytes.size()))
    {
        err << output << ": error: cannot write the compiled shader\n";
        return 1;
    }
    if (!depfile.empty())
    {
        // The rule reads "out.cso: /w/a.hlsl /w/b.hlsli", with the output spelled as it was given
        // on the command line.
        std::string deps = EscapeDepPath(output);
        deps += ':';
        deps += ' ';
        deps += EscapeDepPath(sourcePath);
        for (const std::string& include : compiled.includedFiles)
        {
            deps += ' ';
            deps += EscapeDepPath(include);
        }
        deps += '\n';
        if (!WriteFile(depfile, deps.data(), deps.size()))
        {
            err << depfile << ": error: cannot write the dependency file\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace Kiv::Tools
