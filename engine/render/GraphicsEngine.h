#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Fnv1a.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderDiagnostic.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureSlotMap.h"

class GraphicsCommandList;
class Material;
class Mesh;
struct PipelineStateDesc;
class RHIDevice;
class ShaderInfo;
class Texture;
struct SDL_Window;

namespace Kiv::Gpu
{
enum class BackendKind;
}

// The process-wide renderer. What exists so far: the render device with the window's swap chain and depth
// buffer, command lists, client size, resize, present, the window mode, the debug render mode, textures
// by path, mesh uploads and the shader table.
class GraphicsEngine
{
public:
    static constexpr std::int32_t DebugRenderModeCount = 11;

    struct ClientSize
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    static GraphicsEngine& GetInstance();

    GraphicsEngine(const GraphicsEngine&) = delete;
    GraphicsEngine& operator=(const GraphicsEngine&) = delete;

    // Makes the render device on the window (borderless over its monitor), its swap chain and depth
    // buffer. False when the device cannot be made.
    bool Initialize(SDL_Window* window, bool materialTracking);
    // Tests and tools: the renderer without a window, at a fixed client size, on the given GPU backend.
    bool InitializeHeadless(Kiv::Gpu::BackendKind backend, std::uint32_t width, std::uint32_t height,
                            bool materialTracking);

    bool InitCommandList(std::string_view name, GraphicsCommandList& commandList);
    void ExecuteCommandList(GraphicsCommandList& commandList);
    // Binds the back buffer and the depth buffer as the single render target of the immediate context.
    void SetBackBufferRenderTarget();
    void Present();

    // The window's client size in pixels; 0 x 0 without a window.
    ClientSize GetClientSize() const;
    // Makes the swap chain, the G-buffer and the screen targets follow the window's client size; nothing
    // before Initialize or while the client area is empty.
    void Resize();

    // Requests only: the change takes effect at ApplyWindowMode, at the end of the frame.
    bool ToggleFullscreen();
    void SetFullscreen(bool fullscreen);
    void ApplyWindowMode();
    // True when the last mode applied is windowed.
    bool IsWindowed() const;
    bool IsWindowModeChangePending() const { return windowModeChangePending; }

    // Steps the debug render mode, wrapping in both directions inside 0 to 10.
    void CycleDebugRenderMode(std::int32_t step);
    std::int32_t GetDebugRenderMode() const { return debugRenderMode; }

    // The text of the debug caption shown over the frame.
    void SetDebugText(std::string_view text) { debugText = text; }
    const std::string& GetDebugText() const { return debugText; }

    // The texture of a DDS asset, loaded once per resolved path: every later request gets the same object.
    // Null when the file cannot be read or holds no texture the device can make; nothing is remembered then.
    std::shared_ptr<Texture> LoadTexture(std::string_view path);
    // Uploads the mesh's vertex buffer "<name>_VX" and index buffer "<name>_IX" when they are missing (at
    // its first draw). False when the mesh has no vertices or indices or a buffer cannot be made: the draw
    // is skipped.
    bool CreateMeshBuffers(Mesh& mesh);

    // Shaders, by lower-cased name. A compiled shader is loaded from the asset folder "Shaders" (a name
    // with or without extension, or a path inside that folder; "sub/Name" for subfolders); a source is
    // compiled from the folder "Shaders" beside the executable's folder. Both are true when the shader is
    // in the table afterwards; a forced compile replaces the entry. Paths leading outside the folder are
    // refused. File-system failures other than a missing file raise std::filesystem::filesystem_error.
    bool LoadCompiledShader(const std::filesystem::path& name);
    bool CompileShader(ShaderKind kind, const std::filesystem::path& name, bool force);
    // Every compiled shader of the "Shaders" folder (not its subfolders).
    void LoadAllShaders();
    // Throws std::out_of_range "invalid unordered_map<K, T> key" for a name not in the table.
    const Shader& GetShader(std::string_view name) const;
    bool HasShader(std::string_view name) const;
    // Adds the shader's textures bound below register 16 to a material's slot map by lower-cased name; a
    // name already in the map keeps its register.
    static void RegisterTextureSlots(const ShaderInfo& info, TextureSlotMap& slots);
    // Materials. LoadMaterial reads a material file (ReadMaterial its text): "Name", "ParticleSystem", the
    // pipeline "PSO", "Texture", "Settings" and "RenderFlags". A file without "PSO" succeeds and leaves the
    // material as it was. False when the file cannot be opened, is nested too deeply or its pipeline cannot
    // be set up; the JSON library's parse and type errors pass to the caller as its exceptions.
    bool LoadMaterial(std::string_view path, Material& material);
    bool ReadMaterial(std::string_view text, Material& material);
    // Sets the material up from the description: its shaders (loaded when missing), the pipeline state
    // with the layout its domain picks, its texture slots and the parameters of the shaders'
    // "MaterialBuffer" with their default values. False for an empty name, a shader that cannot be
    // loaded, a domain above 2, a pipeline that cannot be built, or a "MaterialBuffer" larger than the
    // material's 128-byte block; the material is unchanged then.
    bool CreateMaterialPipeline(const PipelineStateDesc& desc, Material& material);
    // With material tracking on, records the material under its pixel and vertex shader names (compiling
    // a shader that is not loaded yet); nothing otherwise.
    void RegisterMaterial(const std::shared_ptr<Material>& material);
    // The materials recorded under a shader name; null when none.
    const std::vector<std::shared_ptr<Material>>* GetMaterialsUsingShader(std::string_view name) const;

    // A depth texture "ShadowMap" of the given side, with six faces when it is a cube. False without a
    // device or when the GPU refuses it.
    bool CreateShadowMap(Texture& texture, bool cube, float size);

    // The messages of the latest failed run-time compile that gave any.
    const std::vector<ShaderDiagnostic>& GetShaderDiagnostics() const { return shaderDiagnostics; }
    void SetShaderDiagnostics(std::vector<ShaderDiagnostic> diagnostics);

    // Releases everything GPU-side while the window system that owns the GL context is still up (before
    // SDL shuts down). Every other operation then does nothing until the next Initialize.
    void Shutdown();

    bool IsInitialized() const { return device != nullptr; }
    RHIDevice* GetDevice() const { return device.get(); }
    Texture& GetBackBuffer() const { return *backBuffer; }
    Texture& GetDepthBuffer() const { return *depthBuffer; }
    bool IsMaterialTracking() const { return materialTracking; }

private:
    GraphicsEngine();
    ~GraphicsEngine();

    // Lets go of the device and everything made with it (targets, cached textures).
    void ReleaseDevice();
    // The shader of that name, loaded from the compiled-shader folder when it is not in the table yet.
    const Shader* FindOrLoadShader(std::string_view name);

    SDL_Window* window = nullptr;
    std::unique_ptr<RHIDevice> device;
    bool windowModeChangePending = false;
    bool fullscreenRequested = false;
    std::unique_ptr<Texture> backBuffer;
    std::unique_ptr<Texture> depthBuffer;
    std::unordered_map<std::string, Shader, Fnv1aHash, std::equal_to<>> shaders;
    TextureCache textureCache;
    bool materialTracking = false;
    std::int32_t debugRenderMode = 0;
    std::string debugText;
    std::vector<ShaderDiagnostic> shaderDiagnostics;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Material>>, Fnv1aHash, std::equal_to<>>
        materialsByShader;
};
