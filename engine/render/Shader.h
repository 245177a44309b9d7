#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The stage of a shader, numbered as the platform's shader version type. None marks a failed
// reflection or an empty record.
enum class ShaderKind : std::uint8_t
{
    Pixel = 0,
    Vertex = 1,
    Geometry = 2,
    Hull = 3,
    Domain = 4,
    Compute = 5,
    None = 6,
};

// A compiled shader as the graphics engine keeps it in its shader table: the table key, the stage and
// the compiled bytes (a compiled shader container), shared so that copies of the record and pipeline
// descriptions made from it point at the same bytes.
class Shader
{
public:
    const void* GetBytecode() const { return bytecode ? bytecode->data() : nullptr; }
    std::size_t GetBytecodeSize() const { return bytecode ? bytecode->size() : 0; }

    std::string name;
    ShaderKind kind = ShaderKind::None;
    std::shared_ptr<const std::vector<std::uint8_t>> bytecode;
};
