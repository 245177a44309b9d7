#pragma once
#include <string>

class Scene;

// Test runs only: one line that sums up where a scripted run ended, so that two runs of the same input
// script can be compared: the hash of every actor's transform (in scene order) and the counts of the
// progress managers. Printed when a run with an input script ends by its frame count.
std::string DescribeFinalState(const Scene* scene, const std::string& levelName);
