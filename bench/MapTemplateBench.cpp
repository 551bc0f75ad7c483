// Writes the largest map template file the form allows (250 x 250, 63,062 bytes) with the
// writer, and the same bytes with a single plain open/write/close into the same folder, then
// prints how much longer the writer takes. The writer's extra work is the exclusive open (lock
// checks, truncation in place) and building the text; the goal is a ratio of at most 1.3.
// Both files go to a fresh folder in the temporary folder (TMPDIR): on a disk the file
// system's write-back dominates and varies from run to run, while a memory-backed folder
// (TMPDIR=/dev/shm) shows the writer's own cost.
//
// "tovel_bench --write-largest-once=PATH" writes the file once and prints nothing, so that a
// system-call tracer sees only the writer's own calls (see count-writes.sh).

#include "MapSettings.h"
#include "MapTemplate.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLargestFileSize = 63062;

class BenchDirectory final
{
public:
    BenchDirectory()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "tovel-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        m_path = pattern;
    }
    ~BenchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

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

// The least a program can do: create or truncate, one write of the finished bytes, close.
void WritePlainBytes(benchmark::State& state, const std::string& path, const std::string& bytes)
{
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) ==
                                            static_cast<ssize_t>(bytes.size());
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

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::string_view kWriteOnceFlag = "--write-largest-once=";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]).substr(0, kWriteOnceFlag.size()) == kWriteOnceFlag) {
        const std::string path(std::string_view(argv[1]).substr(kWriteOnceFlag.size()));
        return tovel::WriteMapTemplateFile(LargestFile(path)).status == tovel::WriteStatus::Written
                   ? EXIT_SUCCESS
                   : EXIT_FAILURE;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;

    const BenchDirectory dir;
    const tovel::CMapSettings settings = LargestFile(dir / "writer.txt");
    // The plain write puts down exactly what the writer produces.
    if (tovel::WriteMapTemplateFile(settings).status != tovel::WriteStatus::Written) {
        std::fprintf(stderr, "cannot write %s\n", settings.m_fileName.c_str());
        return EXIT_FAILURE;
    }
    const std::string bytes = ReadWholeFile(settings.m_fileName);
    if (bytes.size() != kLargestFileSize) {
        std::fprintf(stderr, "the largest file has %zu bytes, not %zu\n", bytes.size(),
                     kLargestFileSize);
        return EXIT_FAILURE;
    }
    const std::string plainPath = dir / "plain.txt";

    constexpr int kRepetitions = 10;
    benchmark::RegisterBenchmark("WriteMapTemplateFile/250x250", WriteWithTheWriter, settings)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark("PlainOpenWriteClose/63062B", WritePlainBytes, plainPath, bytes)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);

    TimeCapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The mean is the figure with the goal of at most 1.30. On a disk-backed folder the time is
    // dominated by the file system's own work and its write-back, which is why the median and
    // the CPU time are shown beside it.
    const auto writer = reporter.TimesOf("WriteMapTemplateFile/250x250");
    const auto plain = reporter.TimesOf("PlainOpenWriteClose/63062B");
    std::printf("\nwriter / plain write, in %s (goal for the mean: at most 1.30)\n",
                dir.Path().parent_path().c_str());
    PrintRatio("mean real time", writer.meanReal, plain.meanReal);
    PrintRatio("median real time", writer.medianReal, plain.medianReal);
    PrintRatio("mean CPU time", writer.meanCpu, plain.meanCpu);
    return EXIT_SUCCESS;
}
