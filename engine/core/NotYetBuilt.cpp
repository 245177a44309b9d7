#include "engine/core/NotYetBuilt.h"

namespace Kiv
{
namespace NotYetBuilt
{
void ShutdownModelImporter() {}
}  // namespace NotYetBuilt
}  // namespace Kiv
