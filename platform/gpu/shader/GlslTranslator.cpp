/*
 * Turns a shader's SPIR-V into desktop GLSL plus the tables of names, registers and units needed
 * to bind its resources. Translate answers from a process-wide memo where it can and otherwise
 * runs TranslateOnce, keeping only successes. TranslateOnce checks the constant buffers, lists the
 * resources, places the varyings, joins textures with samplers and then generates the text. Names
 * and binding numbers have to be set before generation, while the names in the tables are read
 * back after it, because SPIRV-Cross may rename things as it writes.
 */
#include "platform/gpu/shader/GlslTranslator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/gpu/shader/CbufferLayout.h"
#include "platform/gpu/shader/SamplerArraySplit.h"
#include "platform/gpu/shader/ShaderReflector.h"
#include "platform/gpu/shader/SpirvCrossSession.h"
#include "platform/gpu/shader/SpirvTypes.h"
#include "platform/gpu/shader/VaryingLayout.h"

namespace Kiv::GpuShader
{
namespace
{

// What is kept of a texture until the combined pairs are known. One texture can end up in several
// pairs, each of which copies these values.
struct ImageInfo
{
    std::string name;
    uint32_t reg = 0;
    SrvDimension dimension = SrvDimension::Texture2D;
    bool integer = false;
};

// Only the 32-bit integer types count; every other base type, floats included, gives false.
bool IntegerType(spvc_type type)
{
    const spvc_basetype base = spvc_type_get_basetype(type);
    return base == SPVC_BASETYPE_INT32 || base == SPVC_BASETYPE_UINT32;
}

// A combined sampler the translation makes: a texture and the sampler it is read with.
struct Pair
{
    // The combined variable's id in the SPIRV-Cross compiler, needed to set its name and unit and
    // later to ask for its final name.
    spvc_variable_id id;
    TextureUnitBinding binding;
};

// Copies the name out of the compiler; a null name becomes an empty string.
std::string FinalName(spvc_compiler compiler, SpvId id)
{
    const char* name = spvc_compiler_get_name(compiler, id);
    return name ? name : "";
}

std::string PairText(const TextureUnitBinding& binding)
{
    std::string text = "texture t" + std::to_string(binding.textureReg);
    if (binding.samplerReg != NoSamplerRegister)
    {
        text += " with sampler s" + std::to_string(binding.samplerReg);
    }
    return text;
}

// Two uniforms the GL layer would bind by one name, named both; nothing when every name is its own.
std::optional<std::string> SameNames(const std::vector<Pair>& pairs, const std::vector<ImageBinding>& images)
{
    // Maps each name to a description of the resource that took it first. Pairs and views share
    // the map, so a texture and a view of the same name are found as well as two textures.
    std::map<std::string, std::string> named;
    for (const Pair& pair : pairs)
    {
        const auto [it, added] = named.emplace(pair.binding.uniformName, PairText(pair.binding));
        if (!added)
        {
            return "the GLSL names " + it->second + " and " + PairText(pair.binding) + " alike (" +
                   it->first + ")";
        }
    }
    for (const ImageBinding& image : images)
    {
        const std::string text = "view u" + std::to_string(image.reg);
        const auto [it, added] = named.emplace(image.uniformName, text);
        if (!added)
        {
            return "the GLSL names " + it->second + " and " + text + " alike (" + it->first + ")";
        }
    }
    return std::nullopt;
}

constexpr const char* kUnreadableType = "a resource of the shader has a type that cannot be read";

// Takes the result over with whatever was already filled in, such as the stage and some bindings,
// so a caller has to look at ok before using them.
GlslResult Fail(GlslResult result, std::string error)
{
    result.ok = false;
    result.error = std::move(error);
    return result;
}

}  // namespace

int GlslTranslator::VaryingLocation(const std::string& semantic)
{
    return VaryingLayout::PreferredLocation(semantic);
}

namespace
{

// Counts real translations, not answers from the memo. It is atomic because containers are
// translated on several threads at once.
std::atomic<size_t> translationsRun{0};

// The translations that succeeded, by the code's words. The built-in shaders take well under a megabyte;
// past the budget (a fuzzer's stream of distinct modules) nothing more is kept.
class TranslationMemo
{
public:
    static TranslationMemo& Instance()
    {
        static TranslationMemo memo;
        return memo;
    }
    // The result is copied out while the lock is held, so the caller's copy does not depend on
    // what other threads do to the map later.
    bool Find(const std::vector<uint32_t>& words, GlslResult* out)
    {
        const std::lock_guard lock(mutex_);
        const auto found = results_.find(std::string(View(words)));
        // The map is keyed by std::string, so a lookup copies the words into one. The full bytes
        // are compared, so two modules with equal hashes are not mixed up.
        if (found == results_.end())
        {
            return false;
        }
        *out = found->second;
        return true;
    }
    void Add(const std::vector<uint32_t>& words, const GlslResult& result)
    {
        const std::lock_guard lock(mutex_);
        const std::string_view key = View(words);
        const size_t bytes = key.size() + result.glsl.size();
        // An entry is charged for its code and its GLSL: 1000 words with 6000 characters of text
        // cost 4000 + 6000 = 10000 bytes. When another thread added the same code first, emplace
        // inserts nothing and the bytes are not counted twice. An entry that does not fit is left
        // out; no older one makes room for it.
        if (bytes_ + bytes <= Budget && results_.emplace(key, result).second)
        {
            bytes_ += bytes;
        }
    }

private:
    static constexpr size_t Budget = 16u << 20;

    // Borrows the vector's memory without copying, so the view must not outlive words; the map
    // makes its own copy as the key.
    static std::string_view View(const std::vector<uint32_t>& words)
    {
        return {reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t)};
    }
    std::mutex mutex_;
    std::unordered_map<std::string, GlslResult> results_;
    size_t bytes_ = 0;
};

}  // namespace

size_t GlslTranslator::TranslationsRun()
{
    return translationsRun.load();
}

// The memo's lock is not held while translating, so other threads can go on; two that meet the
// same new code may both translate it, and the first to finish is kept. Failures are not
// remembered: asking again runs the translation again and gives the reason anew.
GlslResult GlslTranslator::Translate(const CompiledShader& shader)
{
    TranslationMemo& memo = TranslationMemo::Instance();
    GlslResult result;
    if (!shader.spirv.empty() && memo.Find(shader.spirv, &result))
    {
        return result;
    }
    result = TranslateOnce(shader);
    if (result.ok && !shader.spirv.empty())
    {
        memo.Add(shader.spirv, result);
    }
    return result;
}

GlslResult GlslTranslator::TranslateOnce(const CompiledShader& shader)
{
    // Counted before the first step that can fail, so refused shaders are included.
    ++translationsRun;
    GlslResult result;
    HlslReflection reflection;
    std::string error;
    if (!ShaderReflector::Reflect(shader, &reflection, &error))
    {
        return Fail(std::move(result), error);
    }
    result.stage = reflection.kind;
    for (const ReflectedConstantBuffer& buffer : reflection.constantBuffers)
    {
        // Done before any GLSL is made: the first buffer whose layout does not fit ends the
        // translation with the member's name in the error.
        if (auto problem = CbufferLayout::CheckStd140(buffer))
        {
            return Fail(std::move(result), *problem);
        }
    }

    // GLSL combines each texture with the sampler it is read with: an array of samplers becomes a sampler
    // per element read.
    std::vector<uint32_t> split;
    if (!SamplerArraySplit::Apply(shader.spirv, &split, &error))
    {
        return Fail(std::move(result), error);
    }
    SpirvCrossSession session(split.empty() ? shader.spirv : split, SPVC_BACKEND_GLSL, true);
    // An empty split means there was no sampler array to take apart, and the original words were
    // used. From here on every id belongs to the module this session was given.
    if (!session.Ok() || session.Resources() == nullptr)
    {
        return Fail(std::move(result), session.Error());
    }
    spvc_compiler compiler = session.Compiler();
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // GLSL for OpenGL has neither separate textures and samplers nor descriptor sets. That is why
    // the set decorations are removed from each resource below and why textures are combined with
    // samplers.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    // Lets the GLSL state its bindings in layout qualifiers, so the numbers set through
    // SpvDecorationBinding reach the text.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_TRUE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS, SPVC_TRUE);
    // Direct3D's clip space is kept by glClipControl in the GL layer: no fix-ups here.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FLIP_VERTEX_Y, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);

    // Runs parallel to bindings.uniformBlocks: entry i of both is the same block. The names are
    // filled in through this pairing after generation, so the table must not be sorted before
    // that.
    std::vector<spvc_variable_id> blocks;
    for (const spvc_reflected_resource& block : session.List(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER))
    {
        spvc_compiler_unset_decoration(compiler, block.id, SpvDecorationDescriptorSet);
        result.bindings.uniformBlocks.push_back(
            {"", spvc_compiler_get_decoration(compiler, block.id, SpvDecorationBinding)});
        blocks.push_back(block.id);
    }

    // Keyed by variable id, because a combined pair names its texture and its sampler by id.
    std::map<SpvId, ImageInfo> images;
    for (const spvc_reflected_resource& image : session.List(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE))
    {
        spvc_compiler_unset_decoration(compiler, image.id, SpvDecorationDescriptorSet);
        const spvc_type type = spvc_compiler_get_type_handle(compiler, image.type_id);
        const spvc_type sampled =
            type == nullptr ? nullptr
                            : spvc_compiler_get_type_handle(compiler, spvc_type_get_image_sampled_type(type));
        if (sampled == nullptr)
        {
            return Fail(std::move(result), kUnreadableType);
        }
        ImageInfo info;
        info.name = image.name;
        info.reg = spvc_compiler_get_decoration(compiler, image.id, SpvDecorationBinding);
        info.dimension = ImageViewDimension(type);
        // A first value from the SPIR-V type; the sampler type the GLSL declares replaces it at
        // the end.
        info.integer = IntegerType(sampled);
        images[image.id] = info;
    }
    // Each sampler's name and register, by variable id.
    std::map<SpvId, std::pair<std::string, uint32_t>> samplers;
    for (const spvc_reflected_resource& sampler : session.List(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS))
    {
        spvc_compiler_unset_decoration(compiler, sampler.id, SpvDecorationDescriptorSet);
        samplers[sampler.id] = {sampler.name,
                                spvc_compiler_get_decoration(compiler, sampler.id, SpvDecorationBinding)};
    }
    // Parallel to bindings.images in the same way as blocks is to uniformBlocks; the views stay in
    // this order, and their names are filled in by index.
    std::vector<spvc_variable_id> imageIds;
    for (const spvc_reflected_resource& image : session.List(SPVC_RESOURCE_TYPE_STORAGE_IMAGE))
    {
        spvc_compiler_unset_decoration(compiler, image.id, SpvDecorationDescriptorSet);
        const spvc_type type = spvc_compiler_get_type_handle(compiler, image.type_id);
        if (type == nullptr)
        {
            return Fail(std::move(result), kUnreadableType);
        }
        result.bindings.images.push_back(
            {"", spvc_compiler_get_decoration(compiler, image.id, SpvDecorationBinding),
             ImageViewDimension(type)});
        imageIds.push_back(image.id);
    }

    const auto inputs = session.List(SPVC_RESOURCE_TYPE_STAGE_INPUT);
    const auto outputs = session.List(SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
    if (result.stage == HlslStage::Vertex)
    {
        // Vertex inputs keep the locations the module gives them. The table records which semantic
        // sits at which location, with name and index apart, as Direct3D input layouts state them.
        for (const spvc_reflected_resource& input : inputs)
        {
            VertexInputBinding binding;
            VaryingLayout::SplitSemantic(VaryingLayout::SemanticOf(compiler, input.id), &binding.semanticName,
                                         &binding.semanticIndex);
            binding.location = spvc_compiler_get_decoration(compiler, input.id, SpvDecorationLocation);
            const spvc_type type = spvc_compiler_get_type_handle(compiler, input.type_id);
            if (type == nullptr)
            {
                return Fail(std::move(result), kUnreadableType);
            }
            binding.components = spvc_type_get_vector_size(type);
            binding.integer = IntegerType(type);
            result.bindings.inputs.push_back(std::move(binding));
        }
        std::sort(result.bindings.inputs.begin(), result.bindings.inputs.end(),
                  [](const auto& a, const auto& b) { return a.location < b.location; });
    }
    // What one stage writes and the next reads is placed by the same code on both sides, since the
    // stages are translated separately and still have to meet at equal locations. Vertex inputs
    // and pixel outputs are not varyings and are left alone. Only the inputs of a geometry shader
    // are passed as such: they are arrays with one element per vertex of the primitive.
    if (result.stage == HlslStage::Pixel || result.stage == HlslStage::Geometry)
    {
        if (!VaryingLayout::Place(compiler, inputs, result.stage == HlslStage::Geometry, &error))
        {
            return Fail(std::move(result), "inputs: " + error);
        }
    }
    if (result.stage == HlslStage::Vertex || result.stage == HlslStage::Geometry)
    {
        if (!VaryingLayout::Place(compiler, outputs, false, &error))
        {
            return Fail(std::move(result), "outputs: " + error);
        }
    }

    // Textures read with Load have no sampler; SPIRV-Cross pairs them with a stand-in one.
    spvc_variable_id dummy = 0;
    // Has to run before the combined samplers are built, which then use it. When no texture needs
    // it, dummy stays 0, which is not a valid SPIR-V id.
    spvc_compiler_build_dummy_sampler_for_combined_images(compiler, &dummy);
    if (spvc_compiler_build_combined_image_samplers(compiler) != SPVC_SUCCESS)
    {
        return Fail(std::move(result), session.Error());
    }
    const spvc_combined_image_sampler* combined = nullptr;
    size_t combinedCount = 0;
    // The array belongs to SPIRV-Cross and is not freed here. It holds one entry per texture and
    // sampler used together: t0 read with s0 and with s1 gives two entries, and so two texture
    // units.
    spvc_compiler_get_combined_image_samplers(compiler, &combined, &combinedCount);
    std::vector<Pair> pairs;
    for (size_t i = 0; i < combinedCount; ++i)
    {
        const auto image = images.find(combined[i].image_id);
        // Only textures from the separate image list have a register to report, so a pair with any
        // other image cannot be bound and is refused.
        if (image == images.end())
        {
            return Fail(std::move(result),
                        "a combined sampler reads a texture that is not a shader resource");
        }
        TextureUnitBinding binding;
        binding.textureReg = image->second.reg;
        binding.dimension = image->second.dimension;
        binding.integer = image->second.integer;
        binding.uniformName = image->second.name;
        const auto sampler = samplers.find(combined[i].sampler_id);
        // A texture "albedo" read with sampler "linearWrap" becomes "albedo_linearWrap". Read
        // without a sampler, it keeps its plain name and samplerReg keeps its default.
        if (combined[i].sampler_id != dummy && sampler != samplers.end())
        {
            binding.samplerReg = sampler->second.second;
            binding.uniformName += "_" + sampler->second.first;
        }
        pairs.push_back({combined[i].combined_id, std::move(binding)});
    }
    // Makes the units depend on registers alone, not on the order in which SPIRV-Cross met the
    // pairs: (t1, s0), (t0, s1), (t0, s0) become unit 0 for t0 with s0, unit 1 for t0 with s1 and
    // unit 2 for t1 with s0.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b)
              {
                  return std::pair(a.binding.textureReg, a.binding.samplerReg) <
                         std::pair(b.binding.textureReg, b.binding.samplerReg);
              });
    for (size_t unit = 0; unit < pairs.size(); ++unit)
    {
        // The unit is the place in the sorted list, not the register: a shader that reads only t5
        // uses unit 0. The same number is written into the GLSL as the binding, so table and text
        // agree.
        pairs[unit].binding.unit = static_cast<uint32_t>(unit);
        spvc_compiler_set_name(compiler, pairs[unit].id, pairs[unit].binding.uniformName.c_str());
        spvc_compiler_set_decoration(compiler, pairs[unit].id, SpvDecorationBinding,
                                     static_cast<unsigned>(unit));
        spvc_compiler_unset_decoration(compiler, pairs[unit].id, SpvDecorationDescriptorSet);
    }

    const char* glsl = nullptr;
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || glsl == nullptr)
    {
        return Fail(std::move(result), session.Error());
    }
    // Copies the text, whose memory SPIRV-Cross owns and which goes away with the session.
    result.glsl = glsl;

    // The GL layer binds by name. SPIRV-Cross gives GLSL names of its own to source names GLSL keeps for
    // itself ("gl_...", "a__b") and to names that meet another global or a function ("t_s" + "x" and
    // "t" + "s_x" both join to "t_s_x"): the table takes the names the GLSL declares.
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // A block's name in the GLSL is its type's, unless SPIRV-Cross had to give it another.
        const char* name = spvc_compiler_get_remapped_declared_block_name(compiler, blocks[i]);
        result.bindings.uniformBlocks[i].blockName = name ? name : "";
    }
    // Sorting is possible only now that each name has been stored by index; blocks no longer
    // matches the table after this.
    std::sort(result.bindings.uniformBlocks.begin(), result.bindings.uniformBlocks.end(),
              [](const auto& a, const auto& b) { return a.reg < b.reg; });
    for (size_t i = 0; i < imageIds.size(); ++i)
    {
        result.bindings.images[i].uniformName = FinalName(compiler, imageIds[i]);
    }
    for (Pair& pair : pairs)
    {
        pair.binding.uniformName = FinalName(compiler, pair.id);
    }
    // Compared on the final names, since those requested before generation may have been changed.
    // Two resources under one name could not be bound apart.
    if (auto clash = SameNames(pairs, result.bindings.images))
    {
        return Fail(std::move(result), *clash);
    }
    for (Pair& pair : pairs)
    {
        // Comparison sampling and the texel type are decided by SPIRV-Cross from how the pair is read.
        const std::string& name = pair.binding.uniformName;
        bool declared = false;
        // The space in front and the ';' behind keep "t" from matching inside "t_s". The text can
        // also occur in a statement such as "x = t;", so the search goes on until a line that
        // holds "uniform" is found.
        for (size_t at = result.glsl.find(" " + name + ";"); at != std::string::npos;
             at = result.glsl.find(" " + name + ";", at + 1))
        {
            const size_t lineStart = result.glsl.rfind('\n', at);
            // On the first line rfind finds nothing: the text then starts at 0, and at - npos
            // wraps to at + 1, which takes it up to and including the space. On other lines it
            // starts with the line break, which does not disturb the searches below.
            const std::string declaration =
                result.glsl.substr(lineStart == std::string::npos ? 0 : lineStart, at - lineStart);
            if (declaration.find("uniform") != std::string::npos)
            {
                // For "uniform sampler2DShadow depth_cmp;" shadow is true and both integer flags
                // are false.
                pair.binding.shadow = declaration.find("Shadow") != std::string::npos;
                pair.binding.unsignedInteger = declaration.find(" usampler") != std::string::npos;
                // Unsigned counts as integer too: "usampler2D" sets both flags, "isampler2D" only
                // this one.
                pair.binding.integer =
                    pair.binding.unsignedInteger || declaration.find(" isampler") != std::string::npos;
                declared = true;
                break;
            }
        }
        // Without a declaration ending in "name;" the flags are unknown. A '[' after the name
        // tells an array, which gets its own message, from a name that is not there at all.
        if (!declared)
        {
            // An array of arrays of textures stays an array: the layer binds one unit per name.
            return Fail(std::move(result), result.glsl.find(" " + name + "[") != std::string::npos
                                               ? PairText(pair.binding) +
                                                     " is an array of arrays, whose textures cannot be bound "
                                                     "each at its own register"
                                               : "the generated GLSL declares no sampler " + name);
        }
        // The pairs are in unit order, so the table is as well. The binding is moved out, and name
        // refers into it, so neither may be read after this.
        result.bindings.textures.push_back(std::move(pair.binding));
    }
    // Set only after every resource has its entry, and it is what lets Translate store the result.
    result.ok = true;
    return result;
}

}  // namespace Kiv::GpuShader
