#pragma once
// What a backend does on the owning thread. The device validates everything before a backend sees it,
// so the gl and null backends give the same answers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/Command.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Object.h"

namespace Kiv::Gpu
{

class Buffer;
class Texture;
class DeviceCore;

class Backend
{
public:
    virtual ~Backend() = default;

    // Makes the backend object of a validated object. A shader whose GL program fails to build is
    // marked failed (CompileFailed when the caller is waiting for it).
    virtual Result Materialise(Object& object) = 0;
    virtual void Release(ObjectKind kind, uint32_t name, uint32_t name2, uint64_t id) = 0;
    virtual void ApplyDebugName(Object& object, const std::string& name) = 0;

    virtual void Execute(const Command* commands, size_t count) = 0;
    // Direct3D's default state (what ClearState and the start of a command list give).
    virtual void ResetState() = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void CloseOpenAnnotations(uint32_t depthToKeep) = 0;
    virtual uint32_t AnnotationDepth() const = 0;

    virtual Result ReadTexture(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out) = 0;
    virtual Result ReadBuffer(Buffer& buffer, std::vector<uint8_t>* out) = 0;
    // Flipped blit of the back buffer to the window (nothing when headless).
    virtual void Present(Texture* backBuffer, int windowWidth, int windowHeight) = 0;
    virtual void Flush() = 0;
};

}  // namespace Kiv::Gpu
