/*
 * Declares a backend whose only pipeline state is whether a vertex and a compute shader are bound.
 * Execute updates those two flags and reads them to sort draws and dispatches into done or
 * skipped, while the save, restore and reset calls act on the flags alone and leave the annotation
 * depth as it is.
 */
#pragma once
// The null backend: everything the device validated is accepted, commands are counted, nothing is drawn.
// Read-backs give zeros (or the CPU bytes of staging resources).
#include <array>

#include "platform/gpu/Backend.h"

namespace Kiv::Gpu
{

class NullBackend final : public Backend
{
public:
    explicit NullBackend(DeviceCore* core) : core_(core) {}

    Result Materialise(Object& object) override;
    void Release(ObjectKind, uint32_t, uint32_t, uint64_t) override {}
    void ApplyDebugName(Object&, const std::string&) override {}
    void Execute(const Command* commands, size_t count) override;
    void ResetState() override
    {
        vertexShaderBound_ = false;
        computeShaderBound_ = false;
    }
    // There is one saved copy, so a second save before a restore overwrites the first.
    void SaveState() override { saved_ = {vertexShaderBound_, computeShaderBound_}; }
    void RestoreState() override
    {
        vertexShaderBound_ = saved_[0];
        computeShaderBound_ = saved_[1];
    }
    void CloseOpenAnnotations(uint32_t depthToKeep) override;
    uint32_t AnnotationDepth() const override { return annotationDepth_; }
    Result ReadTexture(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out) override;
    Result ReadBuffer(Buffer& buffer, std::vector<uint8_t>* out) override;
    void Present(Texture*, int, int) override {}
    void Flush() override {}

private:
    DeviceCore* core_;
    bool vertexShaderBound_ = false;
    bool computeShaderBound_ = false;
    // Index 0 holds the vertex flag and index 1 the compute flag.
    std::array<bool, 2> saved_{};
    uint32_t annotationDepth_ = 0;
};

}  // namespace Kiv::Gpu
