// How fast the command line writes identifiers, and what it costs in memory and start-up.
//
// Every figure is printed with its ratio against a reference measured in the same run:
//   - 10^7 identifiers in the registry form to /dev/null, by the real program, against the
//     kernel's random bytes alone (16 bytes an identifier, drawn in calls of the same size,
//     nothing formatted or written) and against libuuid (uuid_generate_random and
//     uuid_unparse_upper, written through stdio: what a C programmer would write);
//   - the program's peak memory for 10^7 identifiers against that for 10^3;
//   - starting the program for one identifier against starting a program that only loads the
//     same libraries and returns.
//
// Usage: bench_cli [COUNT]   (default 10000000; the smoke test runs a small count)
#include "cli/BulkOutput.h"
#include "platform/Com.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs program with args, standard output to /dev/null; its time and peak resident memory.
ChildRun Spawn(const char *program, std::vector<std::string> args)
{
    std::vector<char *> argv{const_cast<char *>(program)};
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child) {
            run.seconds = SecondsSince(start);
            run.peakKiB = usage.ru_maxrss;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!run.ok)
        std::fprintf(stderr, "bench_cli: %s did not run to success\n", program);
    return run;
}

// The kernel's bytes alone for count identifiers, in requests of the command line's size.
double KernelBytesSeconds(std::uint64_t count)
{
    std::vector<std::uint8_t> bytes(cli::idsPerDraw * 16);
    const Clock::time_point start = Clock::now();
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, cli::idsPerDraw));
        if (platform::Failed(platform::DrawEntropy(bytes.data(), n * 16)))
            std::abort();
        left -= n;
    }
    return SecondsSince(start);
}

double LibuuidSeconds(std::uint64_t count)
{
    FILE *out = std::fopen("/dev/null", "w");
    if (out == nullptr)
        std::abort();
    const Clock::time_point start = Clock::now();
    uuid_t uuid;
    char text[37];
    for (std::uint64_t i = 0; i < count; ++i) {
        uuid_generate_random(uuid);
        uuid_unparse_upper(uuid, text);
        std::fputc('{', out);
        std::fputs(text, out);
        std::fputs("}\n", out);
    }
    std::fclose(out);
    return SecondsSince(start);
}

// The quickest of runs starts, in seconds per start.
double StartSeconds(const char *program, const std::vector<std::string> &args, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Spawn(program, args).seconds);
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
    const std::string countText = std::to_string(count);
    const double n = double(count);

    // The quickest of three rounds, each measuring all three in turn, so that a busy moment of
    // the machine does not decide a ratio.
    ChildRun program;
    double inProcess = 1e9, kernel = 1e9;
    for (int round = 0; round < 3; ++round) {
        const ChildRun run = Spawn(STAMPWELL_PROGRAM, {"--count", countText, "-f", "registry"});
        if (round == 0 || run.seconds < program.seconds)
            program = run;
        const int nullFd = open("/dev/null", O_WRONLY);
        const Clock::time_point start = Clock::now();
        cli::WriteIdentifiers(nullFd, {count, {}, cli::Kind::Random, std::nullopt});
        inProcess = std::min(inProcess, SecondsSince(start));
        close(nullFd);
        kernel = std::min(kernel, KernelBytesSeconds(count));
    }
    // libuuid asks the kernel once per identifier, hundreds of times slower: a smaller count
    // gives its time per identifier just as well.
    const std::uint64_t libuuidCount = std::min<std::uint64_t>(count, 500000);
    const double libuuid = LibuuidSeconds(libuuidCount) * n / double(libuuidCount);

    const ChildRun small = Spawn(STAMPWELL_PROGRAM, {"--count", "1000", "-f", "registry"});
    const double startOne = StartSeconds(STAMPWELL_PROGRAM, {"--count", "1"}, 30);
    const double startLoad = StartSeconds(STAMPWELL_LOAD_ONLY, {}, 30);

    std::printf("%llu identifiers, registry form, to /dev/null\n",
                static_cast<unsigned long long>(count));
    std::printf("  %-44s %8.1f ns per identifier\n", "NuveltStampwell --count (whole program)",
                program.seconds / n * 1e9);
    std::printf("  %-44s %8.1f ns per identifier\n", "the same, in-process", inProcess / n * 1e9);
    std::printf("  %-44s %8.1f ns per identifier\n", "kernel's random bytes alone (16 each)",
                kernel / n * 1e9);
    std::printf("  %-44s %8.1f ns per identifier (over %llu)\n",
                "libuuid generate + unparse_upper + stdio", libuuid / n * 1e9,
                static_cast<unsigned long long>(libuuidCount));
    std::printf("Ratios (same run):\n");
    std::printf("  program / kernel's bytes alone           %6.2fx   (goal: at most 1.5x)\n",
                program.seconds / kernel);
    std::printf("  libuuid / program                        %6.1fx   (goal: at least 30x)\n",
                libuuid / program.seconds);
    std::printf("  peak memory, %s vs 1000 identifiers  %ld KiB / %ld KiB = %.2fx   "
                "(goal: at most 1.2x)\n",
                countText.c_str(), program.peakKiB, small.peakKiB,
                double(program.peakKiB) / double(small.peakKiB));
    std::printf("  start for one identifier vs loading the libraries only  %.2f ms / %.2f ms = "
                "%.2fx\n",
                startOne * 1e3, startLoad * 1e3, startOne / startLoad);
    return program.ok && small.ok ? 0 : 1;
}
