#include "engine/core/NotYetBuilt.h"

// Nothing stands in here at the moment: the scene's deleter lives in the world library.
