#pragma once
class ParticleSystemComponent;

// The one place where the renderer stands in for its parts that are not built yet: the particle systems'
// emitters. Each entry moves to its part when that lands; the README's "Not yet" section lists what is
// still here.
namespace Kiv::NotYetBuilt
{
// A particle system's play state (above 0 while it plays); until particle systems land none plays.
int ParticlePlayState(const ParticleSystemComponent& system);
}  // namespace Kiv::NotYetBuilt
