/*
 * Reads one model file into the session's scene and turns what happened into an import status.
 * Open fills the scene through the manager of the current importer context, the caller then takes
 * what it needs from the scene, and Close settles the status and empties the scene. The source
 * axis and unit queries read the scene's settings, so they belong between Open and Close. Named
 * logs why a file gave nothing usable.
 */
#include "engine/assets/ModelImporterSession.h"

#include <cmath>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/ModelImporterContext.h"
#include "engine/assets/RefusedFiles.h"

namespace ModelImporter
{
bool ModelImporterSession::Open(const std::filesystem::path& path, ModelImportStatus& status,
                                const Kiv::Fbx::StopRequest& stop)
{
    // Warnings left from an earlier import would otherwise make Close report SuccessWithWarnings
    // for this one.
    status = ModelImportStatus{};
    ImporterContext* context = CurrentContext();
    if (context == nullptr)
    {
        status.status = ModelImportStatus::NotInitialized;
        return false;
    }
    if (stop && stop())
    {
        status.status = ModelImportStatus::Cancelled;
        return false;
    }
    // Something other than a regular file within the bound (a folder, a named pipe, a file of gigabytes) is
    // not read: the content reader has named it.
    Kiv::Platform::RegularFile file;
    switch (Kiv::ContentFile::Open(path, Kiv::ContentBounds::Model, file))
    {
        case Kiv::ContentFile::Outcome::Missing:
            status.status = ModelImportStatus::FileNotFound;
            return false;
        case Kiv::ContentFile::Outcome::Refused:
            status.status = ModelImportStatus::Refused;
            return false;
        case Kiv::ContentFile::Outcome::Read:
            break;
    }
    Kiv::Fbx::FbxManager& manager = context->manager;
    if (!manager.Open(file, PathToUtf8(path)))
    {
        context->lastError = manager.ErrorText();
        status.status = ModelImportStatus::SdkError;
        return false;
    }
    imported_ = manager.Import(scene_, stop);
    // Asked before the import result is looked at, so a cancelled read ends as Cancelled and is
    // not recorded as a reader error.
    if (manager.Stopped())
    {
        manager.Close();
        status.status = ModelImportStatus::Cancelled;
        return false;
    }
    // A failed read still returns true: the caller goes on with Imported() false, and Close turns
    // the flag into SdkError.
    readError_ = !imported_;
    if (readError_)
    {
        context->lastError = manager.ErrorText();
    }
    manager.Close();
    return true;
}

void ModelImporterSession::Close(ModelImportStatus& status)
{
    status.status =
        status.warnings.empty() ? ModelImportStatus::Success : ModelImportStatus::SuccessWithWarnings;
    // Comes last so that a read error overrides either success status, with or without warnings.
    if (readError_)
    {
        status.status = ModelImportStatus::SdkError;
    }
    scene_.Clear();
}

const ModelImportStatus& ModelImporterSession::Named(const std::filesystem::path& path,
                                                     const ModelImportStatus& status) const
{
    if (!status.FileRefused() || status.status == ModelImportStatus::Refused)
    {
        return status;
    }
    std::string why;
    // The flag is tested too, and first, because a failed read can reach here as a lack of joints,
    // animation or mesh, which would hide the real cause.
    if (status.status == ModelImportStatus::SdkError || readError_)
    {
        // The reader's words name the file by its full path; the line names it once, under the root.
        why = "the FBX reader refused it: " + LastError();
        const std::string full = PathToUtf8(path);
        // An empty search text is found at position 0, which would put the asset name in front of
        // the message.
        if (const std::size_t at = why.find(full); !full.empty() && at != std::string::npos)
        {
            why.replace(at, full.size(), Kiv::RefusedFiles::AssetName(path));
        }
    }
    else if (status.status == ModelImportStatus::NoJoints)
    {
        why = "it has no joints to animate";
    }
    else if (status.status == ModelImportStatus::NoAnimationStack)
    {
        why = "it holds no animation";
    }
    else
    {
        why = "it holds no mesh";
    }
    Kiv::RefusedFiles::Report("Model", path, why);
    return status;
}

std::uint8_t ModelImporterSession::SourceUpAxis() const
{
    int axis = scene_.settings.originalUpAxis;
    if (axis < 0)
    {
        axis = scene_.settings.upAxis;
    }
    // Values other than 0 and 1 give 2, a still negative axis included.
    return axis == 0 ? 0 : axis == 1 ? 1 : 2;
}

std::uint8_t ModelImporterSession::SourceUnit() const
{
    // Centimetres per unit of the predefined units, in the order their codes follow.
    static constexpr double Units[] = {0.1, 1.0, 10.0, 100.0, 2.54, 30.48, 160934.4, 91.44};
    const double factor = scene_.settings.originalUnitScaleFactor;
    for (std::uint8_t i = 0; i < 8; ++i)
    {
        // The tolerance scales with the unit: 2.54 matches within 0.00000254 and gives code 5,
        // while 5.0 matches nothing and gives 0.
        if (std::fabs(factor - Units[i]) <= Units[i] * 1e-6)
        {
            return static_cast<std::uint8_t>(i + 1);
        }
    }
    return 0;
}
}  // namespace ModelImporter
