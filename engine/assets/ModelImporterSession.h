#pragma once
#include <cstdint>
#include <filesystem>

#include "engine/assets/ModelImportStatus.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxStopRequest.h"

namespace ModelImporter
{
// The opening and closing steps every import shares: one file read into one scene.
class ModelImporterSession
{
public:
    // Opens and imports the file. False when the import must stop at once (status NotInitialized,
    // FileNotFound, Refused, SdkError or Cancelled already set). True otherwise; Imported() tells whether the
    // scene was read. The stop request (empty: never) is asked before the file is opened and while it is
    // read.
    bool Open(const std::filesystem::path& path, ModelImportStatus& status,
              const Kiv::Fbx::StopRequest& stop = {});
    bool Imported() const { return imported_; }
    Kiv::Fbx::Scene& Scene() { return scene_; }

    // Status 1 when any warning was raised, else 0; SdkError when the file could not be read.
    void Close(ModelImportStatus& status);

    // The import's status, after a file that is there but gives nothing usable (refused by the reader, or
    // without what the import reads from it) was named in the log. A missing file or importer is not the
    // file's fault and is not named; a file the content reader refused was named by it.
    const ModelImportStatus& Named(const std::filesystem::path& path, const ModelImportStatus& status) const;

    // Source up axis and unit codes of the file.
    std::uint8_t SourceUpAxis() const;
    std::uint8_t SourceUnit() const;

private:
    Kiv::Fbx::Scene scene_;
    bool imported_ = false;
    bool readError_ = false;
};
}  // namespace ModelImporter
