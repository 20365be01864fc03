// TrivolaIt side by side with CGAL in one run, on survey-like coordinates (a 1 km square at
// x near 500 000, y near 6 000 000):
// - uniform random points, 100 000 and 1 000 000: CGAL's Delaunay triangulation with range
//   insertion (its spatial sort);
// - the same with 100 break lines of 6 points: CGAL's constrained Delaunay triangulation with
//   the same polylines as constraints;
// - 100 000 points with 400 and 4 000 round holes (goal: 400 holes within 0.5 s);
// - inputs that used to grow faster than linearly: one zig-zag break line of 50 000 segments
//   over 100 points, 10 000 overlapping break lines (copies of one line within the grid step),
//   1 000 square holes sharing their edges.
// TrivolaIt runs with the default point location (lmFast); BM_TrivolaItFrameWalk walks every
// point from the bottom frame edge in list order (lmWalk), for comparison, at 100 000 points.
//
// Every measured run happens in a child process of its own, so that the reported peak memory
// ("peak_MB": the child's peak resident set above what it held when it started) belongs to that
// run alone; reading the input files is outside the timed region but inside the memory figure
// of TrivolaIt (the vertex list is part of the model), while CGAL's input points are made
// before. Time is the run's own wall time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/trivola.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;

constexpr double kX0 = 500000.0, kY0 = 6000000.0, kSize = 1000.0;

enum Extra : int {
  kNone = 0,
  kBreakLines = 1,   // `count` break lines of 6 points
  kRoundHoles = 2,   // `count` round holes of 16 points, radius 2 to 8 m
  kZigZag = 3,       // one break line of `count` segments zig-zagging across the square
  kOverlapping = 4,  // `count` break lines on nearly the same path
  kSharedHoles = 5   // `count` square holes in a grid, neighbours sharing edges
};

struct Input {
  std::vector<Point> points;
  std::vector<std::vector<Point>> lines;  // break lines (CGAL constraints)
  std::string vertexFile;
  std::string outlineFile;
};

void WriteLine(std::FILE* f, const std::vector<Point>& line, const char* name, int number) {
  for (const Point& p : line) std::fprintf(f, "%.3f %.3f 1.0 %s%d\n", p.x(), p.y(), name, number);
}

const Input& MakeInput(int n, int extra, int count) {
  static std::vector<std::pair<std::string, Input>> cache;
  const std::string key = std::to_string(n) + "_" + std::to_string(extra) + "_" + std::to_string(count);
  for (auto& [k, input] : cache) {
    if (k == key) return input;
  }
  Input input;
  std::mt19937_64 gen(static_cast<unsigned>(n) * 31u + static_cast<unsigned>(extra * 7 + count));
  std::uniform_real_distribution<double> u(0.0, kSize);
  input.vertexFile = "/tmp/bench_trivola_v_" + key + ".txt";
  input.outlineFile = "/tmp/bench_trivola_o_" + key + ".txt";
  std::FILE* f = std::fopen(input.vertexFile.c_str(), "w");
  for (int i = 0; i < n; ++i) {
    const double x = std::round((kX0 + u(gen)) * 1000.0) / 1000.0, y = std::round((kY0 + u(gen)) * 1000.0) / 1000.0;
    input.points.emplace_back(x, y);
    std::fprintf(f, "%.3f %.3f %.3f\n", x, y, u(gen) * 0.01);
  }
  std::fclose(f);
  f = std::fopen(input.outlineFile.c_str(), "w");
  if (extra == kBreakLines) {
    std::uniform_real_distribution<double> step(-60.0, 60.0);
    for (int l = 0; l < count; ++l) {
      std::vector<Point> line;
      double x = kX0 + 50 + u(gen) * 0.9, y = kY0 + 50 + u(gen) * 0.9;
      for (int k = 0; k < 6; ++k) {
        line.emplace_back(x, y);
        x += step(gen);
        y += step(gen);
      }
      WriteLine(f, line, "Line", l + 1);
      input.lines.push_back(line);
    }
  } else if (extra == kRoundHoles) {
    std::uniform_real_distribution<double> radius(2.0, 8.0);
    for (int h = 0; h < count; ++h) {
      const double cx = kX0 + 20 + u(gen) * 0.96, cy = kY0 + 20 + u(gen) * 0.96, r = radius(gen);
      std::vector<Point> ring;
      for (int k = 0; k <= 16; ++k) {
        const double a = 2.0 * M_PI * (k % 16) / 16.0;
        ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
      }
      WriteLine(f, ring, "Hole", h + 1);
    }
  } else if (extra == kZigZag) {
    std::vector<Point> line;
    for (int k = 0; k <= count; ++k) {
      const double t = static_cast<double>(k) / count;
      line.emplace_back(kX0 + 10 + t * (kSize - 20), kY0 + ((k % 2) != 0 ? kSize - 10 : 10.0));
    }
    WriteLine(f, line, "Line", 1);
    input.lines.push_back(line);
  } else if (extra == kOverlapping) {
    // Copies of one line, each within 0.0004 of it (the same points on the 0.001 grid).
    std::uniform_real_distribution<double> jitter(-0.0004, 0.0004);
    for (int l = 0; l < count; ++l) {
      std::vector<Point> line;
      const double j = jitter(gen);
      for (int k = 0; k < 4; ++k) line.emplace_back(kX0 + 100 + 250 * k + j, kY0 + 500 + (k % 2) * 200 - j);
      for (const Point& p : line) std::fprintf(f, "%.4f %.4f 1.0 Line%d\n", p.x(), p.y(), l + 1);
      input.lines.push_back(line);
    }
  } else if (extra == kSharedHoles) {
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    const double cell = 800.0 / side;
    for (int h = 0; h < count; ++h) {
      const double x = kX0 + 100 + (h % side) * cell, y = kY0 + 100 + (h / side) * cell;
      const std::vector<Point> ring = {{x, y}, {x + cell, y}, {x + cell, y + cell}, {x, y + cell}, {x, y}};
      WriteLine(f, ring, "Hole", h + 1);
    }
  }
  std::fclose(f);
  cache.emplace_back(key, std::move(input));
  return cache.back().second;
}

long ResidentKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  const std::size_t len = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, len) == 0) kb = std::atol(line + len);
  }
  std::fclose(f);
  return kb;
}

struct Outcome {
  double seconds = 0.0;
  double peakMb = 0.0;
  double count = 0.0;  // half-edges or faces
};

// Runs prepare (untimed) then work (timed) in a child process; the child reports its time,
// its peak resident set above its start and a count. The child may use 4 GB of address space
// and 120 s; a run that needs more reports nothing (all figures 0).
Outcome InChild(const std::function<void()>& prepare, const std::function<double()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const rlimit space{4UL << 30, 4UL << 30};
    ::setrlimit(RLIMIT_AS, &space);
    ::alarm(120);
    // Free heap the parent left resident would hide the child's allocations: give it back.
    // The child inherits the parent's peak; start it again at the current resident set.
    ::malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    const long base = ResidentKb("VmRSS:");
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    Outcome out;
    out.count = work();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.peakMb = static_cast<double>(ResidentKb("VmHWM:") - base) / 1024.0;
    if (::write(fds[1], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome out;
  if (::read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = {};
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

void Report(benchmark::State& state, const Outcome& out, const char* countName) {
  state.SetIterationTime(out.seconds);
  state.counters["peak_MB"] = out.peakMb;
  state.counters[countName] = out.count;
}

void RunTrivola(benchmark::State& state, CTriangulation::LocateMode mode) {
  const Input& input = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)));
  for (auto _ : state) {
    CTriangulation& model = Triangulation;
    const Outcome out = InChild(
        [&] {
          crt::pin_time(1);
          model.locateMode = mode;
          model.MemberSerialize(CTriangulation::mtHoles, input.outlineFile.c_str(), "");
          model.MemberSerialize(CTriangulation::mtBoundary, input.outlineFile.c_str(), "");
          model.MemberSerialize(CTriangulation::mtBreakLines, input.outlineFile.c_str(), "");
          model.MemberSerialize(CTriangulation::mtVertices, input.vertexFile.c_str(), "");
        },
        [&] {
          model.TrivolaIt();
          return static_cast<double>(model.edges.edges.GetSize());
        });
    Report(state, out, "half_edges");
  }
}

void BM_TrivolaIt(benchmark::State& state) { RunTrivola(state, CTriangulation::lmFast); }
void BM_TrivolaItFrameWalk(benchmark::State& state) { RunTrivola(state, CTriangulation::lmWalk); }

void BM_Cgal(benchmark::State& state) {
  const Input& input = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)));
  for (auto _ : state) {
    const Outcome out = InChild([] {},
                                [&] {
                                  if (input.lines.empty()) {
                                    CGAL::Delaunay_triangulation_2<Kernel> dt;
                                    dt.insert(input.points.begin(), input.points.end());
                                    return static_cast<double>(dt.number_of_faces());
                                  }
                                  CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default,
                                                                             CGAL::Exact_predicates_tag>
                                      cdt;
                                  cdt.insert(input.points.begin(), input.points.end());
                                  for (const auto& line : input.lines) cdt.insert_constraint(line.begin(), line.end());
                                  return static_cast<double>(cdt.number_of_faces());
                                });
    Report(state, out, "faces");
  }
}

void Cases(benchmark::internal::Benchmark* b, bool withPeer) {
  b->ArgNames({"points", "extra", "count"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  b->Args({100000, kNone, 0})->Args({1000000, kNone, 0});
  b->Args({100000, kBreakLines, 100})->Args({1000000, kBreakLines, 100});
  if (withPeer) return;
  b->Args({100000, kRoundHoles, 400})->Args({100000, kRoundHoles, 4000});
  b->Args({100, kZigZag, 50000})->Args({10000, kOverlapping, 10000})->Args({10000, kSharedHoles, 1000});
}

}  // namespace

BENCHMARK(BM_TrivolaIt)->Apply([](benchmark::internal::Benchmark* b) { Cases(b, false); });
BENCHMARK(BM_Cgal)->Apply([](benchmark::internal::Benchmark* b) { Cases(b, true); });
BENCHMARK(BM_TrivolaItFrameWalk)
    ->ArgNames({"points", "extra", "count"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Args({100000, kNone, 0});

BENCHMARK_MAIN();
