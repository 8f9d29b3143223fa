// Start to solution shown, through the window on the offscreen platform,
// with the trace going into the memo.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/memo_box.h"
#include "app/memo_sink.h"
#include "io/cells.h"
#include "search/search.h"
#include "search/transition_table.h"
#include "text/line_sink.h"

namespace {

std::unique_ptr<ormelo::app::TMainForm> g_form;

void EnterTable(const char* table) {
  const QStringList cells = QString::fromLatin1(table).split(QLatin1Char(','));
  for (int i = 0; i < 16; ++i)
    g_form->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i + 1))->setText(cells.value(i));
}

// One Start's trace of these cells, as the library writes it.
std::vector<std::string> TraceOf(const char* table) {
  const ormelo::CellTexts cells = ormelo::CellsFromList(table).value();
  auto ws = std::make_unique<ormelo::SearchState>();
  ws->TempoTrace = true;
  ormelo::SearchHost host;
  ormelo::LineCollector trace;
  std::string message;
  ormelo::StartSearch(*ws, cells, trace, host, message);
  return trace.lines;
}

// memo_share: the time to put the trace into the window's memo as Start
// does (empty it, gather the lines, insert them in one go), timed between
// the Starts, over the time of a Start.
void StartToShown(benchmark::State& state, const char* table) {
  EnterTable(table);
  auto* start = g_form->findChild<QPushButton*>(QStringLiteral("Bstart"));
  auto* memo = g_form->findChild<ormelo::app::MemoBox*>(QStringLiteral("Memo1"));
  const std::vector<std::string> lines = TraceOf(table);
  ormelo::app::MemoSink sink(memo);
  double startSeconds = 0;
  double memoSeconds = 0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    start->click();
    // Let the labels repaint, so the solution is really on show.
    QCoreApplication::processEvents();
    auto end = std::chrono::steady_clock::now();
    startSeconds += std::chrono::duration<double>(end - begin).count();

    state.PauseTiming();
    begin = std::chrono::steady_clock::now();
    sink.Clear();
    for (const std::string& line : lines) sink.TraceLine(line);
    sink.Flush();
    end = std::chrono::steady_clock::now();
    memoSeconds += std::chrono::duration<double>(end - begin).count();
    state.ResumeTiming();
  }
  state.counters["solutions"] = g_form->Workspace().SolutionCount;
  state.counters["memo_lines"] = static_cast<double>(memo->lineCount());
  state.counters["memo_share"] = memoSeconds / startSeconds;
}

// The same Start below the window, trace into a plain line list: what the
// window adds on top of the search.
void LibraryOnly(benchmark::State& state, const char* table) {
  const ormelo::CellTexts cells = ormelo::CellsFromList(table).value();
  auto ws = std::make_unique<ormelo::SearchState>();
  ws->TempoTrace = true;
  ormelo::SearchHost host;
  for (auto _ : state) {
    ormelo::LineCollector trace;
    std::string message;
    ormelo::StartSearch(*ws, cells, trace, host, message);
    benchmark::DoNotOptimize(trace.lines.data());
  }
}

BENCHMARK_CAPTURE(LibraryOnly, worst_case, "D,D,D,D,A,D,,,F,D,A,B,A,B,,")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibraryOnly, example, "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToShown, worst_case, "D,D,D,D,A,D,,,F,D,A,B,A,B,,")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToShown, example, "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,")
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  g_form = std::make_unique<ormelo::app::TMainForm>();
  g_form->show();
  QCoreApplication::processEvents();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_form.reset();
  return 0;
}
