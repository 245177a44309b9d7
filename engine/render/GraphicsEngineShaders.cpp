#include "engine/render/GraphicsEngine.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/AsciiCase.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/ShaderInfo.h"
#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/ContainerPrecheck.h"
#include "platform/gpu/shader/HlslCompiler.h"

namespace fs = std::filesystem;

namespace
{

// The asset folder "Shaders" the compiled shaders come from, under the asset root of the moment: a root
// pointed elsewhere (a copy of the content, a test's own folder) and back must not leave the renderer
// looking in the folder it saw first, which may be gone. Made canonical so that the containment check
// compares like with like even when the root did not resolve it. Resolved per shader load, never per frame.
fs::path CompiledShaderFolder()
{
    fs::path canonical;
    CanonicalizePathInto(canonical, ResolveAssetPath("Shaders"));
    return canonical;
}

// Sources are looked up in "Shaders" beside the executable's folder, not under the asset root.
const fs::path& ShaderSourceFolder()
{
    static const fs::path folder = []
    {
        fs::path canonical;
        CanonicalizePathInto(canonical, ExecutableDirectory.parent_path() / "Shaders");
        return canonical;
    }();
    return folder;
}

// Joins a relative name to the folder; an absolute path stands for itself. Expressing an absolute path
// relative to the folder first and canonicalising that would resolve it against the working directory
// instead; whether the result lies in the folder is decided by the containment check afterwards. False when
// the file system cannot follow the path (a material names it): no shader, as for a missing one, and named.
bool ResolveIn(const fs::path& folder, const fs::path& name, fs::path& resolved)
{
    return CanonicalizeContentPathInto(resolved, name.is_relative() ? folder / name : name);
}

void ForceExtension(fs::path& path, const char* extension)
{
    if (path.extension() != extension)
    {
        path.replace_extension(extension);
    }
}

// The path content names the shader by, under the asset root's "Shaders", as the log names it: the name
// joined to the folder as given (a file of the folder may be a link to another, each named by its own name),
// else, for an absolute path spelled another way, the resolved path's place in the folder. The folder's own
// canonical path may lie elsewhere (the folder reached through a link): no name a content author knows.
fs::path ContentPathOf(const fs::path& folder, const fs::path& name, const fs::path& resolved)
{
    fs::path named = (name.is_relative() ? folder / name : name).lexically_normal();
    ForceExtension(named, ".cso");
    fs::path inFolder = named.lexically_relative(folder);
    if (inFolder.empty() || *inFolder.begin() == "..")
    {
        inFolder = resolved.lexically_relative(folder);
    }
    return EngineAssetRoot / "Shaders" / inFolder;
}

// True when every component of the (canonical) folder begins the (canonical) path.
bool IsInside(const fs::path& folder, const fs::path& path)
{
    auto inPath = path.begin();
    for (const fs::path& part : folder)
    {
        if (part.empty())
        {
            continue;  // the empty element a trailing separator leaves
        }
        if (inPath == path.end() || *inPath != part)
        {
            return false;
        }
        ++inPath;
    }
    return true;
}

// A shader file is read as all content is, only when it is a regular file of at most maxBytes: a FIFO in the
// folder would hold start-up until a writer came, and a file of any size would be read whole. Anything else
// is refused as an unreadable shader is, named in the log by the content reader with the reason.
bool ReadWholeFile(const fs::path& path, std::size_t maxBytes, std::string& bytes)
{
    return Kiv::ContentFile::Read(path, maxBytes, bytes) == Kiv::ContentFile::Outcome::Read;
}

// Checks the code of the containers the names lead to on several threads at once, so that loading them
// one by one afterwards finds each checked. Only files the loader would read are read; a name it would
// refuse or fail on is left for it to refuse the same way.
void PrecheckCompiledShaders(const fs::path& folder, const std::vector<fs::path>& names)
{
    std::vector<fs::path> files;
    files.reserve(names.size());
    for (const fs::path& name : names)
    {
        std::error_code error;
        fs::path path = fs::weakly_canonical(folder / name, error);
        if (error)
        {
            continue;
        }
        ForceExtension(path, ".cso");
        if (IsInside(folder, path) && std::find(files.begin(), files.end(), path) == files.end())
        {
            files.push_back(std::move(path));
        }
    }
    Kiv::GpuShader::ContainerPrecheck::Run(files,
                                           std::max(1u, std::min(std::thread::hardware_concurrency(), 8u)));
}

}  // namespace

bool GraphicsEngine::LoadCompiledShader(const fs::path& name)
{
    const fs::path folder = CompiledShaderFolder();
    if (!FileExists(folder))
    {
        return false;
    }
    fs::path path;
    if (!ResolveIn(folder, name, path))
    {
        return false;
    }
    ForceExtension(path, ".cso");
    if (!IsInside(folder, path) || !FileExists(path))
    {
        return false;
    }
    std::string key = path.lexically_relative(folder).replace_extension().generic_string();
    std::replace(key.begin(), key.end(), '\\', '/');
    key = LowerCaseAscii(key);
    if (shaders.contains(key))
    {
        return true;
    }
    if (device == nullptr)
    {
        return false;
    }
    // A refusal of the file, by the content reader or below, names it as content names it.
    NoteContentPathLeadingTo(ContentPathOf(folder, name, path), path);
    std::string bytes;
    if (!ReadWholeFile(path, Kiv::GpuShader::CompiledShader::MaxFileBytes, bytes))
    {
        return false;
    }
    Shader shader;
    std::string reason;
    if (!device->LoadShaderBlob(key, bytes.data(), bytes.size(), shader, &reason))
    {
        Kiv::RefusedFiles::Report("Shader", path, reason);
        return false;
    }
    shaders.emplace(std::move(key), std::move(shader));
    return true;
}

bool GraphicsEngine::CompileShader(ShaderKind kind, const fs::path& name, bool force)
{
    const fs::path& folder = ShaderSourceFolder();
    fs::path path;
    const bool resolved =
        FileExists(name) ? CanonicalizeContentPathInto(path, name) : ResolveIn(folder, name, path);
    if (!resolved)
    {
        return false;
    }
    ForceExtension(path, ".hlsl");
    // Shader names come from material files: a name that leads out of the source folder is refused as
    // the compiled-shader folder refuses it, and nothing outside is read.
    if (!IsInside(folder, path) || !FileExists(path))
    {
        return false;
    }
    std::string key = LowerCaseAscii(path.stem().string());
    if (!force && shaders.contains(key))
    {
        return true;
    }
    std::string source;
    if (device == nullptr || !ReadWholeFile(path, Kiv::GpuShader::HlslCompiler::MaxSourceBytes, source))
    {
        return false;
    }
    Shader shader;
    if (!device->CompileShader(key, kind, source, path.string(), shader))
    {
        return false;
    }
    shaders.insert_or_assign(std::move(key), std::move(shader));
    return true;
}

void GraphicsEngine::LoadAllShaders()
{
    const fs::path folder = CompiledShaderFolder();
    if (!FileExists(folder))
    {
        return;
    }
    // Every file is an attempt under its name without the last extension; sources and other files beside
    // a compiled shader name it again, and are tried once; subfolders are not searched.
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        // An entry the file system cannot follow (a loop of links) is left out, and named.
        std::error_code error;
        if (FileExists(entry.path()) && !entry.is_directory(error))
        {
            names.push_back(entry.path().filename().stem());
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    PrecheckCompiledShaders(folder, names);
    for (const fs::path& name : names)
    {
        LoadCompiledShader(name);
    }
}

const Shader& GraphicsEngine::GetShader(std::string_view name) const
{
    const auto found = shaders.find(LowerCaseAscii(name));
    if (found == shaders.end())
    {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

bool GraphicsEngine::HasShader(std::string_view name) const
{
    return shaders.contains(LowerCaseAscii(name));
}

void GraphicsEngine::RegisterTextureSlots(const ShaderInfo& info, TextureSlotMap& slots)
{
    constexpr std::uint32_t SlotCount = 16;
    for (const ShaderTextureBinding& texture : info.textures)
    {
        if (texture.bindPoint < SlotCount)
        {
            slots.try_emplace(LowerCaseAscii(texture.name), texture.bindPoint);
        }
    }
}
