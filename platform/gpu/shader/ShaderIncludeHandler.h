#pragma once
// An include handler a caller can give the HLSL compiler in place of its own resolution (see
// ShaderIncluder.h). The preprocessor calls Open for each #include as it meets it and Close once it has
// read the file to its end, so calls nest: the file closed is always the innermost one still open. A
// compile that preprocesses twice (to read cbuffer initial values) opens each include twice.
#include <cstddef>

namespace Kiv::GpuShader
{

class ShaderIncludeHandler
{
public:
    // The largest file an include reads (the project's are a few kilobytes). A larger one, or anything but
    // a regular file (a FIFO would wait for a writer, a device never ends), is refused before it is read.
    static constexpr std::size_t MaxFileBytes = std::size_t{4} << 20;

    virtual ~ShaderIncludeHandler() = default;
    // The whole text of the named file in data and byteCount; false when it cannot be opened (the
    // compile then fails with the compiler's own message). The bytes stay valid until Close.
    virtual bool Open(const char* fileName, const void** data, std::size_t* byteCount) = 0;
    virtual void Close(const void* data) = 0;
};

}  // namespace Kiv::GpuShader
