// How long one press of New takes, and whether it stays flat as the memo grows.
//
// Every figure is printed again as a ratio against a reference measured in the same run:
// the press into a memo of 1,000 lines for the memo sizes, QUuid's own generator for the
// identifier source, and QUuid's own text form for ours.
#include "StampwellMain.h"
#include "platform/Com.h"
#include "toolkit/Application.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/StdCtrls.h"

#include <QCoreApplication>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Main windows by the number of identifiers their memo held at first; they must go before
// the application object does.
std::map<int, std::unique_ptr<TfrmStampwellMain>> windows;

// The main window with a memo that already holds lines identifiers.
TfrmStampwellMain &WindowWithLines(int lines)
{
    auto &window = windows[lines];
    if (!window) {
        window = std::make_unique<TfrmStampwellMain>(nullptr);
        QString text;
        text.reserve(qsizetype(lines) * 39);
        for (int i = 0; i < lines; ++i)
            text += QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + QLatin1Char('\n');
        window->Memo1->Peer()->setPlainText(text);
        window->Peer()->show();
        QCoreApplication::processEvents();
    }
    return *window;
}

void BM_PressNew(benchmark::State &state)
{
    TfrmStampwellMain &window = WindowWithLines(static_cast<int>(state.range(0)));
    for (auto _ : state)
        window.BtnNewClick(window.BtnNew);
    state.counters["lines"] = static_cast<double>(window.Memo1->Peer()->blockCount());
}
BENCHMARK(BM_PressNew)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

void BM_CoCreateGuid(benchmark::State &state)
{
    platform::GUID guid;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::CoCreateGuid(&guid));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CoCreateGuid);

void BM_QUuidCreate(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QUuid::createUuid());
}
BENCHMARK(BM_QUuidCreate);

void BM_GuidToText(benchmark::State &state)
{
    platform::GUID guid;
    platform::CoCreateGuid(&guid);
    for (auto _ : state)
        benchmark::DoNotOptimize(GuidToText(guid));
}
BENCHMARK(BM_GuidToText);

void BM_QUuidToString(benchmark::State &state)
{
    const QUuid uuid = QUuid::createUuid();
    for (auto _ : state)
        benchmark::DoNotOptimize(uuid.toString(QUuid::WithBraces));
}
BENCHMARK(BM_QUuidToString);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatio(const std::string &name, const std::string &reference) const
    {
        const auto measured = seconds.find(name);
        const auto base = seconds.find(reference);
        if (measured != seconds.end() && base != seconds.end() && base->second > 0)
            std::printf("  %-24s %8.2fx  %s\n", name.c_str(), measured->second / base->second,
                        reference.c_str());
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    toolkit::TApplication application(argv[0]);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios against a reference of the same run (1.00x = as fast):\n");
    for (const char *lines : {"10000", "100000", "1000000"})
        reporter.PrintRatio(std::string("BM_PressNew/") + lines, "BM_PressNew/1000");
    reporter.PrintRatio("BM_CoCreateGuid", "BM_QUuidCreate");
    reporter.PrintRatio("BM_GuidToText", "BM_QUuidToString");
    benchmark::Shutdown();
    windows.clear();
    return 0;
}
