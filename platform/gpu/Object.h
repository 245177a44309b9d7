#pragma once
// Base of every object the device creates. Objects are shared (std::shared_ptr): a view holds its
// resource, a recorded command list holds everything it names, a bound slot holds what it binds.
//
// Creation is decided on the calling thread at once; the backend object (GL name) is made on the thread
// that owns the device, immediately when that is the caller, otherwise before the owner next uses it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Kiv::Gpu
{

class DeviceCore;

enum class ObjectKind : uint8_t
{
    Buffer,
    Texture,
    ShaderResourceView,
    RenderTargetView,
    DepthStencilView,
    UnorderedAccessView,
    Sampler,
    BlendState,
    DepthStencilState,
    RasterizerState,
    InputLayout,
    Shader,
};

class Object : public std::enable_shared_from_this<Object>
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectKind Kind() const { return kind_; }
    // Unique for the life of the process, never reused (caches key on it, not on addresses).
    uint64_t Id() const { return id_; }

    // Debug name, shown by GL debuggers (object label) and kept for tests. Any thread.
    void SetDebugName(std::string_view name);
    std::string DebugName() const;

    // Backend state. Only the owning thread reads or writes these.
    uint32_t backendName = 0;
    uint32_t backendName2 = 0;
    bool materialised = false;

protected:
    Object(ObjectKind kind, std::shared_ptr<DeviceCore> core);

    std::shared_ptr<DeviceCore> core_;

private:
    ObjectKind kind_;
    uint64_t id_;
    mutable std::mutex nameMutex_;
    std::string name_;
};

}  // namespace Kiv::Gpu
