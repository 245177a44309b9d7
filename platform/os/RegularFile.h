#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Kiv::Platform
{
// A file opened for reading only when it is a regular file of at most a given size. It is opened without
// blocking (a named pipe does not wait for a writer), and its kind and size are checked on the opened
// descriptor, so that nothing swapped in after a look at the path is ever read. Whatever else lies there is
// refused unread, with the reason in a reader's words: "there is no such file", "it is a folder, not a
// regular file", "it is a named pipe, not a regular file" (a socket, a character or a block device alike),
// "it holds N bytes; at most M are read", or the system's words.
class RegularFile
{
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens the file at the path (links followed) when it is a regular file of at most maxBytes bytes;
    // false with `why` set otherwise. A file held before is closed first.
    bool Open(const std::filesystem::path& path, std::uint64_t maxBytes, std::string& why);
    bool IsOpen() const { return descriptor_ >= 0; }
    // After a failed Open: nothing was there (no entry of that name, or a path element that is no folder).
    bool Missing() const { return missing_; }
    // After a failed Open: the system's error number when the path could not be looked at or opened; 0 when
    // the file was refused for its kind or its size.
    int SystemError() const { return error_; }
    // After a failed Open with a system error: the path was followed to its file, which did not open.
    bool FailedAtOpen() const { return failedAtOpen_; }
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }

    // Reads the rest of the file. It may have grown since it was opened: the text grows with it, up to the
    // bound; a file that then holds more is refused. False with `why` set (and `out` empty) otherwise.
    bool ReadAll(std::string& out, std::string& why);
    // Reads into `into` until the file ends or `room` bytes are there; `length` receives the bytes read.
    // False with `why` set on a read error.
    bool ReadInto(char* into, std::size_t room, std::size_t& length, std::string& why);

    // Moves the place the next read starts at, as lseek does (whence SEEK_SET, SEEK_CUR or SEEK_END); the new
    // place, or -1 with `why` set.
    std::int64_t Seek(std::int64_t offset, int whence, std::string& why);

    // Hands the descriptor to a new owner (a library that closes it itself); the file is closed here then.
    int Release();
    void Close();

    // Tests only: called after the look at the path and before the open, so that a test can put something
    // else there in between. Null (the default) calls nothing. Set while no file is being opened.
    static void SetBeforeOpenHook(void (*hook)(const std::filesystem::path& path));

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t maxBytes_ = 0;
    bool missing_ = false;
    int error_ = 0;
    bool failedAtOpen_ = false;
};

// Reads a whole regular file of at most maxBytes bytes (opened as above); false with `why` set otherwise,
// without reading more than maxBytes + 1 bytes of a larger one.
bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string& why);
}  // namespace Kiv::Platform
