#pragma once
#include <string>

// A level's world labels (the text actors of its file) are hints for finding its crewmates: once every
// crewmate of the level is rescued they are taken down, at that rescue and on every later visit. A level
// without crewmates keeps its labels.
void HideHintsOfFinishedLevel(const std::string& levelName);
