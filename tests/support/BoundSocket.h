#pragma once
// A Unix socket bound at a path, for tests of readers that must refuse one where a file is expected; closed
// with the object (the entry stays until its folder goes).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace KivTest
{
class BoundSocket
{
public:
    explicit BoundSocket(const std::filesystem::path& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        if (descriptor_ < 0 || text.size() >= sizeof(address.sun_path))
        {
            throw std::runtime_error("cannot make a socket at " + text);
        }
        std::copy(text.begin(), text.end(), address.sun_path);
        if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        {
            ::close(descriptor_);
            throw std::runtime_error("cannot bind a socket at " + text);
        }
    }
    ~BoundSocket() { ::close(descriptor_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int descriptor_;
};
}  // namespace KivTest
