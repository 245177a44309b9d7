#pragma once
#include <string>

#include "platform/fbx/FbxManager.h"

namespace ModelImporter
{
// The process-wide importer state: the FBX reader every import shares and the last reader error.
struct ImporterContext
{
    Kiv::Fbx::FbxManager manager;
    std::string lastError;
};

// The live context, or null outside Initialize and Shutdown.
ImporterContext* CurrentContext();
}  // namespace ModelImporter
