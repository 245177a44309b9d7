#pragma once
// The GL programs of the backend, shared by every shader object made from the same source and bindings.
// Pipelines made from one container (the full-screen vertex shader, the mesh shaders of every material)
// then link one program instead of one each; on the software rasteriser a link and its first draws cost
// milliseconds, and start-up linked five times as many programs as there were distinct ones.
//
// Main thread only, as every GL call. A program is deleted when the last shader holding it is released.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Kiv::Gpu
{

class Shader;

class GlProgramCache
{
public:
    // What makes two shaders share a program: stage, source and the unit and binding of each resource the
    // program is set up with.
    static std::string KeyOf(const Shader& shader);

    // The program kept under the key, counted as one more user, or 0 when there is none.
    uint32_t Acquire(const std::string& key);
    // Keeps a newly linked program under the key, with one user.
    void Add(std::string key, uint32_t program);
    // One user fewer; true when the program is not (or no longer) shared and may be deleted.
    bool Release(uint32_t program);
    // The number of programs kept.
    size_t Size() const { return programs_.size(); }

private:
    struct Entry
    {
        uint32_t program = 0;
        uint32_t users = 0;
    };
    std::unordered_map<std::string, Entry> byKey_;
    // Each program's key, in byKey_ (elements of an unordered map stay where they are).
    std::unordered_map<uint32_t, const std::string*> programs_;
};

}  // namespace Kiv::Gpu
