// The main of the test build's replay program: runs files through one harness's entry point, as a libFuzzer
// binary does when it is given files instead of a corpus to grow.
//   kiv_fuzz_replay <harness> <file or folder>...
// Every argument after the harness's name is a file or a folder (its files are run in name order); a folder
// that does not exist is skipped. Fails when no input was found, so a corpus that went missing cannot pass
// unnoticed.
#include "ReplayHarnesses.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace
{
const Kiv::Fuzz::ReplayHarness* FindHarness(std::string_view name)
{
    for (std::size_t i = 0; i < Kiv::Fuzz::kReplayHarnessCount; ++i)
    {
        if (name == Kiv::Fuzz::kReplayHarnesses[i].name)
        {
            return &Kiv::Fuzz::kReplayHarnesses[i];
        }
    }
    return nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    const Kiv::Fuzz::ReplayHarness* harness = argc > 1 ? FindHarness(argv[1]) : nullptr;
    if (harness == nullptr)
    {
        std::fprintf(stderr, "usage: %s <harness> <file or folder>...\nharnesses:", argv[0]);
        for (std::size_t i = 0; i < Kiv::Fuzz::kReplayHarnessCount; ++i)
        {
            std::fprintf(stderr, " %s", Kiv::Fuzz::kReplayHarnesses[i].name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The harness sees the arguments a fuzzer of its own would: the program, then the inputs.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (harness->initialize != nullptr)
    {
        harness->initialize(&argc, &argv);
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path argument(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(argument, error))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument))
            {
                if (entry.is_regular_file())
                {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (std::filesystem::is_regular_file(argument, error))
        {
            inputs.push_back(argument);
        }
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    for (const std::filesystem::path& input : inputs)
    {
        std::ifstream file(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                              std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof())
        {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        // Named first, so a sanitizer report that ends the process follows the file that caused it.
        std::fprintf(stderr, "Running: %s (%zu bytes)\n", input.c_str(), bytes.size());
        // An empty vector's data may be null; the fuzzer never passes null.
        static const std::uint8_t empty = 0;
        harness->testOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "Replayed %zu inputs\n", inputs.size());
    return 0;
}
