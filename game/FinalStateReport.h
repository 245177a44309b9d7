#pragma once
#include <cstdint>
#include <string>

class Scene;

// Test runs only: one line that sums up where a scripted run ended, so that two runs of the same input
// script can be compared: the hash of every actor's transform (in scene order), the counts of the
// progress managers, where the player's feet and the camera are, and where the actors that carry a
// script are (what the level's scripts moved). Printed when a run with an input script ends by its frame
// count.
std::string DescribeFinalState(const Scene* scene, const std::string& levelName);

// The same description for a run still under way: "State at frame <frame> in <level>: ...".
std::string DescribeStateAtFrame(const Scene* scene, const std::string& levelName, std::uint64_t frame);
