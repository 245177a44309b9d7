/*
 * Gives new settings their starting curves over normalised age: a size that grows, an angle that
 * turns and five colours a quarter apart.
 */
#include "engine/render/EmitterSettings.h"

EmitterSettings::EmitterSettings()
{
    // Keys at 0 and 1 cover the whole life.
    sizeOverLife.AddKey(0.0f, {0.0f, 0.0f});
    sizeOverLife.AddKey(1.0f, {1.0f, 1.0f});
    angleOverLife.AddKey(0.0f, 0.0f);
    angleOverLife.AddKey(1.0f, 6.0f);
    colorOverLife.AddKey(0.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    colorOverLife.AddKey(0.25f, {0.0f, 1.0f, 0.0f, 1.0f});
    colorOverLife.AddKey(0.5f, {0.0f, 0.0f, 1.0f, 1.0f});
    colorOverLife.AddKey(0.75f, {1.0f, 1.0f, 0.0f, 1.0f});
    colorOverLife.AddKey(1.0f, {0.0f, 1.0f, 1.0f, 1.0f});
}

EmitterSettings::~EmitterSettings() = default;
