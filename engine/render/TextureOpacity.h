#pragma once
#include "engine/render/DdsReader.h"

// True when every sample of the DDS image has alpha one: a format without alpha, or an 8-bit RGBA or
// BGRA image whose every texel of every level and array item is 255 in alpha (filtering then cannot give
// less). Any other format, block-compressed ones included, counts as possibly see-through.
bool EveryTexelOpaque(const DdsReader::Layout& layout);
