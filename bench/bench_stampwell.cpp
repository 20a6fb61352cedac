// One identifier per process, the way scripts call a generator (`id=$(stampwell)` in a loop):
// stampwell against uuidgen on the same machine, in the same run.
//
// Each round starts both programs once, in alternating order (stampwell first in even rounds,
// uuidgen first in odd ones), so that a busy moment or a drift of the machine weighs on both
// alike. A run is timed from fork to reaping, with standard output going to a pipe that is
// read to its end, and its peak resident memory is wait4's ru_maxrss. Two jobs:
//   - a random identifier: `stampwell` against `uuidgen`;
//   - a name-based one:    `stampwell -s -n @dns -N example.org` against the same uuidgen
//     command, which must give the same identifier.
// Printed: the medians of both and their ratios (goal: at most 1.0x, time and memory).
//
// Usage: bench_stampwell [RUNS]   (default 200 of each program per job; the smoke test runs few)
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    std::string output;
    bool ok = false;
};

// Runs command (its program by path), standard output into a pipe read to the end.
//
// fork() and exec, not posix_spawn: a child that shares this process's memory until it execs
// (posix_spawn's vfork) starts its ru_maxrss at all of this process's resident memory, which is
// more than either program needs. A forked child starts it at the pages fork copies, this
// process's own anonymous memory (RssAnon, printed with the figures), well below both.
ChildRun Spawn(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    ChildRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (child > 0) {
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0)
                run.output.append(buffer, std::size_t(n));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child) {
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            run.peakKiB = usage.ru_maxrss;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    close(pipeFds[0]);
    return run;
}

// A line of /proc/self/status, such as "RssAnon:	  512 kB".
std::string StatusLine(const char *field)
{
    std::string line;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, status))
            if (std::strncmp(buffer, field, std::strlen(field)) == 0)
                line = buffer;
        std::fclose(status);
    }
    return line;
}

// The identifier a program wrote as one line, in lower case without braces ("" if it is not
// exactly one identifier in the registry or plain form).
std::string Identifier(const std::string &output)
{
    std::string id = output;
    if (id.empty() || id.back() != '\n')
        return "";
    id.pop_back();
    if (id.size() == 38 && id.front() == '{' && id.back() == '}')
        id = id.substr(1, 36);
    if (id.size() != 36)
        return "";
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i])))
            return "";
        id[i] = char(std::tolower(static_cast<unsigned char>(id[i])));
    }
    return id;
}

template <typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Contender {
    const char *label;
    std::vector<std::string> command;
    std::vector<double> seconds;
    std::vector<long> peaks;
    std::vector<std::string> ids;
};

struct Job {
    const char *title;
    char version;        // the version digit both programs' identifiers must carry
    bool sameIdentifier; // a name gives the same identifier to every program, every run
    Contender stampwell;
    Contender uuidgen;
};

// Runs one job; false when a run failed or wrote something else than the job's identifier.
bool Measure(Job &job, int runs)
{
    bool sound = true;
    auto once = [&](Contender &contender) {
        const ChildRun run = Spawn(contender.command);
        const std::string id = Identifier(run.output);
        if (!run.ok || id.empty() || id[14] != job.version) {
            std::fprintf(stderr, "bench_stampwell: %s failed or wrote '%s'\n", contender.label,
                         run.output.c_str());
            sound = false;
        }
        contender.seconds.push_back(run.seconds);
        contender.peaks.push_back(run.peakKiB);
        contender.ids.push_back(id);
    };
    // A first start of each brings the programs and their libraries into the page cache.
    Spawn(job.stampwell.command);
    Spawn(job.uuidgen.command);
    for (int round = 0; round < runs; ++round) {
        if (round % 2 == 0) {
            once(job.stampwell);
            once(job.uuidgen);
        } else {
            once(job.uuidgen);
            once(job.stampwell);
        }
    }
    if (job.sameIdentifier) {
        for (const std::string &id : job.stampwell.ids)
            sound = sound && id == job.uuidgen.ids.front();
        for (const std::string &id : job.uuidgen.ids)
            sound = sound && id == job.uuidgen.ids.front();
        if (!sound)
            std::fprintf(stderr, "bench_stampwell: %s: the identifiers differ (%s, %s)\n",
                         job.title, job.stampwell.ids.front().c_str(),
                         job.uuidgen.ids.front().c_str());
    }
    return sound;
}

void Report(const Job &job)
{
    const double stampwellTime = Median(job.stampwell.seconds);
    const double uuidgenTime = Median(job.uuidgen.seconds);
    const long stampwellPeak = Median(job.stampwell.peaks);
    const long uuidgenPeak = Median(job.uuidgen.peaks);
    std::printf("%s\n", job.title);
    std::printf("  %-46s %8.3f ms %8ld KiB\n", job.stampwell.label, stampwellTime * 1e3,
                stampwellPeak);
    std::printf("  %-46s %8.3f ms %8ld KiB\n", job.uuidgen.label, uuidgenTime * 1e3, uuidgenPeak);
    std::printf("  %-46s %8.2fx    %8.2fx      (goal: at most 1.0x both)\n", "stampwell / uuidgen",
                stampwellTime / uuidgenTime, double(stampwellPeak) / double(uuidgenPeak));
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string stampwell = STAMPWELL_CLI_PROGRAM;
    const std::string uuidgen = UUIDGEN_PROGRAM;

    std::vector<Job> jobs{
        {"a random identifier (version 4)",
         '4',
         false,
         {"stampwell", {stampwell}, {}, {}, {}},
         {"uuidgen", {uuidgen}, {}, {}, {}}},
        {"a name-based identifier (version 5, SHA-1)",
         '5',
         true,
         {"stampwell -s -n @dns -N example.org",
          {stampwell, "-s", "-n", "@dns", "-N", "example.org"},
          {},
          {},
          {}},
         {"uuidgen -s -n @dns -N example.org",
          {uuidgen, "-s", "-n", "@dns", "-N", "example.org"},
          {},
          {},
          {}}},
    };

    std::printf("One identifier per process, output to a pipe: medians of %d runs each, the two "
                "programs alternating\n%-48s %11s %12s\n",
                runs, "", "wall time", "peak memory");
    bool sound = true;
    for (Job &job : jobs) {
        sound = Measure(job, runs) && sound;
        Report(job);
    }
    // The least peak a forked child can show: the pages fork copies from this process.
    std::string anonymous = StatusLine("RssAnon:");
    anonymous.erase(0, anonymous.find_first_not_of(" \t", anonymous.find(':') + 1));
    anonymous.erase(anonymous.find_last_not_of(" \n") + 1);
    std::printf("(no child's peak memory shows less than the %s of this process's own that fork "
                "copies)\n",
                anonymous.c_str());
    return sound ? 0 : 1;
}
