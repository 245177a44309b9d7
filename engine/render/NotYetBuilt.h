#pragma once
#include <filesystem>
#include <memory>

class GraphicsEngine;
class Material;
class ParticleSystemComponent;

// The one place where the renderer stands in for its parts that are not built yet: fonts and the debug
// text widget, and the particle systems' emitters. The post-processing chains the frame calls
// (GraphicsEngine::RenderAmbientOcclusion, RenderBloom and RenderFinalComposite) have their stand-in
// bodies in NotYetBuilt.cpp too. Each entry moves to its part when that lands; the README's "Not yet"
// section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The engine font ("Text/comic.json" with its atlas) and the debug text widget drawn with the font
// material; until fonts land nothing is loaded and no widget exists.
void LoadEngineFont(GraphicsEngine& graphics, const std::filesystem::path& fontFile,
                    const std::filesystem::path& atlasFile);
void CreateDebugTextWidget(GraphicsEngine& graphics, const std::shared_ptr<Material>& fontMaterial);

// A particle system's play state (above 0 while it plays); until particle systems land none plays.
int ParticlePlayState(const ParticleSystemComponent& system);
}  // namespace Kiv::NotYetBuilt
