#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

namespace KivBench
{
// This thread's processor time, in seconds.
inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall time from a steady clock, in seconds.
inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The times of two sides measured in turn (side 0 the project, side 1 its baseline), each call timed on
// its own, reported as the counters the benchmark table reads.
struct SideBySideTimes
{
    template <typename Work>
    void Time(int side, Work&& work)
    {
        const double wall = WallSeconds();
        const double thread = ThreadSeconds();
        work();
        cpu[side] += ThreadSeconds() - thread;
        real[side] += WallSeconds() - wall;
    }

    void Report(benchmark::State& state) const
    {
        state.counters["project_real_ms"] = real[0] * 1e3;
        state.counters["baseline_real_ms"] = real[1] * 1e3;
        state.counters["project_cpu_ms"] = cpu[0] * 1e3;
        state.counters["baseline_cpu_ms"] = cpu[1] * 1e3;
    }

    double real[2] = {};
    double cpu[2] = {};
};
}  // namespace KivBench
