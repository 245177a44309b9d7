#include "engine/render/NotYetBuilt.h"

#include "engine/render/GraphicsEngine.h"

namespace Kiv::NotYetBuilt
{
int ParticlePlayState(const ParticleSystemComponent&)
{
    return 0;
}
}  // namespace Kiv::NotYetBuilt

// Particle systems draw their emitters here once they land.
void GraphicsEngine::RenderParticleSystem(GraphicsCommandList&, ParticleSystemComponent&) {}
