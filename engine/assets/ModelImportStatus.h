#pragma once
#include <cstdint>
#include <unordered_map>

// Warning codes an import may raise; each is counted in ModelImportStatus::warnings.
enum class ImportWarning : std::uint8_t
{
    TooManyInfluences = 0,
    NoInfluences = 1,
    UVSetCreated = 2,
    TangentsNotGenerated = 3,
    TriangulationFailed = 4,
    DuplicateJointName = 5,
};

// The outcome of every FBX import. A status below SdkError is a success.
struct ModelImportStatus
{
    enum : std::uint8_t
    {
        Success = 0,
        SuccessWithWarnings = 1,
        SdkError = 2,
        NotInitialized = 3,
        FileNotFound = 4,
        NoJoints = 5,
        NoAnimationStack = 6,
        NothingImported = 7,
        Cancelled = 8,  // stopped part-way by its stop flag: nothing is imported, and nothing is named
        // Something that is no regular file within a model's bound stands where the file should (a folder, a
        // named pipe, a file of gigabytes): it is not read, and the content reader has named it.
        Refused = 9,
    };

    std::uint8_t status = Success;
    std::unordered_map<std::uint8_t, std::int32_t> warnings;

    void AddWarning(ImportWarning warning) { ++warnings[static_cast<std::uint8_t>(warning)]; }
    std::int32_t WarningCount(ImportWarning warning) const
    {
        const auto found = warnings.find(static_cast<std::uint8_t>(warning));
        return found == warnings.end() ? 0 : found->second;
    }
    bool Succeeded() const { return status < SdkError; }
    // Whether the file is there but cannot be used: refused by the content reader or by the FBX reader, or
    // holding nothing to import. Not when it is missing, or the import was stopped or could not begin.
    bool FileRefused() const
    {
        return !Succeeded() && status != FileNotFound && status != NotInitialized && status != Cancelled;
    }
};
