/*
 * Sets import properties on the caller's assimp importer; call it before the read it should
 * affect, because assimp picks the properties up when it sets up an import.
 */
#include "platform/fbx/ReaderSettings.h"

#include <assimp/config.h>
#include <assimp/Importer.hpp>

namespace Kiv::Fbx
{
void ApplyReaderSettings(Assimp::Importer& importer)
{
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_TEXTURES, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_WEIGHTS, true);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, true);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_OPTIMIZE_EMPTY_ANIMATION_CURVES, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_REMOVE_EMPTY_BONES, false);
}
}  // namespace Kiv::Fbx
