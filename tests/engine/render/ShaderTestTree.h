#pragma once
// The folders the shader tests work in, and helpers to fill them. The graphics engine resolves its shader
// folders once per process, so every test of a process shares one tree (made on first use and removed at
// exit), and tests of one process use distinct shader names.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/shader/HlslStage.h"

class GraphicsEngine;

struct ShaderTestTree
{
    std::filesystem::path root;      // holds the others
    std::filesystem::path compiled;  // <asset root>/Shaders
    std::filesystem::path sources;   // "Shaders" beside the executable's folder
};

// Makes the tree and points the asset root and the executable folder into it, before any shader call.
const ShaderTestTree& ShaderTree();

// The graphics engine on the null GPU backend, inside the tree.
GraphicsEngine& ShaderTestEngine();

// A pixel shader returning the given red value, and a vertex shader, as container bytes.
std::vector<std::uint8_t> PixelContainer(float red = 1.0f);
std::vector<std::uint8_t> VertexContainer();

// Writes the bytes or text, making the folders on the way.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);

// The bytes of a shader record.
std::vector<std::uint8_t> BytecodeOf(const GraphicsEngine& engine, std::string_view name);
