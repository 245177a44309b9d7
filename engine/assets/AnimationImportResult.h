#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

// One sampled frame. Every map keeps the first entry of a key.
struct AnimationImportFrame
{
    std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>> jointGlobalTransforms;   // short name
    std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>> jointLocalTransforms;    // short name
    std::unordered_map<std::string, bool> activeEvents;                                         // short name
    std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>> socketGlobalTransforms;  // full name
    std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>> socketLocalTransforms;   // full name
};

struct AnimationImportResult
{
    std::uint8_t sourceUpAxis = 0;
    std::uint8_t sourceUnit = 0;
    std::vector<AnimationImportFrame> frames;
    std::vector<std::string> eventNames;  // full names, in walk order
    std::uint32_t frameCount = 0;
    double duration = 0.0;  // seconds
    float frameRate = 0.0f;
    std::string name;
};
