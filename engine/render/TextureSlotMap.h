#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

// A material's texture slots: the lower-cased texture name a shader declares -> its register (t#).
using TextureSlotMap = std::unordered_map<std::string, std::uint32_t>;
