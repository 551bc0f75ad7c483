// Writes the largest map template file the form allows (250 x 250, 63,062 bytes) with the
// writer, and the same bytes with a single plain open/write/fsync/close into the same folder,
// then prints how much longer the writer takes. The writer's extra work is the look before the
// open, the exclusive open (locks, lease), the reservation of the new length and building the
// text; it writes over the old file in place, where the plain write empties it first. The goal
// on a disk is a ratio of at most 1.10. Both run twice: in a fresh folder on a disk
// (--disk=FOLDER, by default /var/tmp), where the flush to the device dominates, and in one in
// memory (--memory=FOLDER, by default /dev/shm), which shows the writer's own cost.
//
// "tovel_bench --write-largest-once=PATH" writes the file once and prints nothing, so that a
// system-call tracer sees only the writer's own calls (see count-writes.sh).

#include "MapSettings.h"
#include "MapTemplate.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLargestFileSize = 63062;

tovel::CMapSettings LargestFile(const std::string& fileName)
{
    tovel::CMapSettings settings;
    settings.m_fileName = fileName;
    settings.m_name = std::string(12, 'n');
    settings.m_design = std::string(16, 'd');
    settings.m_level = 5;
    settings.m_limit = 9999;
    settings.m_width = 250;
    settings.m_height = 250;
    settings.m_size = 5;
    settings.m_type = 6;
    return settings;
}

void WriteWithTheWriter(benchmark::State& state, const tovel::CMapSettings& settings)
{
    for (auto _ : state) {
        if (tovel::WriteMapTemplateFile(settings).status != tovel::WriteStatus::Written) {
            state.SkipWithError("the writer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargestFileSize));
}

// The least a program can do to put the bytes safely on the device: create or truncate, one
// write of the finished bytes, flush to the device, close.
void WritePlainBytes(benchmark::State& state, const std::string& path, const std::string& bytes)
{
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const bool written =
            fd >= 0 &&
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(fd) == 0;
        if (fd < 0 || ::close(fd) != 0 || !written) {
            state.SkipWithError("the plain write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Shows the usual console table and keeps, per benchmark, the mean and median real time and the
// mean CPU time per iteration: from the aggregates when repetitions ran, else from the single
// run.
class TimeCapturingReporter final : public benchmark::ConsoleReporter
{
public:
    struct Times
    {
        double meanReal = -1;
        double medianReal = -1;
        double meanCpu = -1;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            Times& times = m_times[run.run_name.function_name];
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean")) {
                times.meanReal = run.GetAdjustedRealTime();
                times.meanCpu = run.GetAdjustedCPUTime();
            }
            if (single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
                times.medianReal = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    Times TimesOf(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? Times{} : found->second;
    }

private:
    std::map<std::string, Times> m_times;
};

void PrintRatio(const char* what, double writer, double plain)
{
    if (writer > 0 && plain > 0)
        std::printf("  %-16s %9.1f us / %9.1f us = %.2f\n", what, writer, plain, writer / plain);
}

constexpr std::string_view kWriteOnceFlag = "--write-largest-once=";
constexpr std::string_view kDiskFlag = "--disk=";
constexpr std::string_view kMemoryFlag = "--memory=";

// The writer's file in a fresh folder below parent, and the plain bytes beside it.
struct BenchFolder
{
    std::string label;
    tovel::test::TemporaryDirectory dir;
    tovel::CMapSettings settings;
    std::string plainPath;
    std::string bytes;

    BenchFolder(std::string what, const std::filesystem::path& parent)
        : label(std::move(what)), dir(parent), settings(LargestFile(dir / "writer.txt")),
          plainPath(dir / "plain.txt")
    {
        // The plain write puts down exactly what the writer produces.
        if (tovel::WriteMapTemplateFile(settings).status != tovel::WriteStatus::Written)
            throw std::runtime_error("cannot write " + settings.m_fileName);
        bytes = tovel::test::ReadWholeFile(settings.m_fileName);
        if (bytes.size() != kLargestFileSize)
            throw std::runtime_error("the largest file has " + std::to_string(bytes.size()) +
                                     " bytes, not 63062");
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]).substr(0, kWriteOnceFlag.size()) == kWriteOnceFlag) {
        const std::string path(std::string_view(argv[1]).substr(kWriteOnceFlag.size()));
        return tovel::WriteMapTemplateFile(LargestFile(path)).status == tovel::WriteStatus::Written
                   ? EXIT_SUCCESS
                   : EXIT_FAILURE;
    }

    std::filesystem::path diskParent = "/var/tmp";
    std::filesystem::path memoryParent = "/dev/shm";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.substr(0, kDiskFlag.size()) == kDiskFlag)
            diskParent = arg.substr(kDiskFlag.size());
        else if (arg.substr(0, kMemoryFlag.size()) == kMemoryFlag)
            memoryParent = arg.substr(kMemoryFlag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;

    std::vector<std::unique_ptr<BenchFolder>> folders;
    try {
        folders.push_back(std::make_unique<BenchFolder>("disk", diskParent));
        folders.push_back(std::make_unique<BenchFolder>("memory", memoryParent));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_FAILURE;
    }

    constexpr int kRepetitions = 10;
    for (const auto& folder : folders) {
        benchmark::RegisterBenchmark(("WriteMapTemplateFile/" + folder->label).c_str(),
                                     WriteWithTheWriter, folder->settings)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(kRepetitions)
            ->DisplayAggregatesOnly(true);
        benchmark::RegisterBenchmark(("PlainWriteSync/" + folder->label).c_str(), WritePlainBytes,
                                     folder->plainPath, folder->bytes)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(kRepetitions)
            ->DisplayAggregatesOnly(true);
    }

    TimeCapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The mean on a disk is the figure with the goal of at most 1.10; the median and the CPU
    // time are shown beside it, as a device's flush varies from run to run.
    for (const auto& folder : folders) {
        const auto writer = reporter.TimesOf("WriteMapTemplateFile/" + folder->label);
        const auto plain = reporter.TimesOf("PlainWriteSync/" + folder->label);
        std::printf("\nwriter / plain write and sync, on %s in %s%s\n", folder->label.c_str(),
                    folder->dir.Path().parent_path().c_str(),
                    folder->label == "disk" ? " (goal for the mean: at most 1.10)" : "");
        PrintRatio("mean real time", writer.meanReal, plain.meanReal);
        PrintRatio("median real time", writer.medianReal, plain.medianReal);
        PrintRatio("mean CPU time", writer.meanCpu, plain.meanCpu);
    }
    return EXIT_SUCCESS;
}
