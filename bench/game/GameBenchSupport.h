#pragma once
// What the game benchmarks share: the staged build beside the benchmark programs, the game started on its
// window (SDL's offscreen driver) with the sample content, and a resize of that window.
#include <benchmark/benchmark.h>

#include <string>

class Game;

namespace GameBench
{

// The build's staged asset root, linked beside the benchmark program so that the engine finds it.
void LinkAssetRoot();
// The folder of the build's executables and the hub's level folder in its staged assets.
std::string BinFolder();
std::string HubFolder();
// The engine and the game started once per program: in the level folder given ("ovlevel"), or on the
// menu backdrop when it is empty. Null when start-up failed.
Game* StartGame(const std::string& levelFolder);
// Resizes the window and runs the frame that applies it.
void Resize(int width, int height);
// One engine frame per iteration, and the "fps" counter: frames a second of wall time (the frame is the
// software rasteriser's threads' work, which the main thread's processor time leaves out; register the
// benchmark with UseRealTime).
void RunMeasuredFrames(benchmark::State& state);
// One engine frame per iteration with every GPU operation timed on its own (the GPU waited for before and
// after each, so the sum is above the frame's time), summed per pass, in milliseconds a frame. Each counter
// is named "pass: ", the innermost annotation and the pipeline of the operation (or what it is: "clear",
// "texture upload", "present", ...); "cpu: " and the same name is the processor time of all threads
// meanwhile, which moves least with the machine's load; "draws: " counts its operations and "vertices: " the
// vertices they draw, both a frame.
void RunPassTimedFrames(benchmark::State& state);
// Runs frames until the game's level runs and no load is in flight.
void RunUntilLevelRuns(Game& game);

}  // namespace GameBench
