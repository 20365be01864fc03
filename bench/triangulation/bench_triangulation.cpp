// TrivolaIt against CGAL's Delaunay triangulation of the same points: 100 000 and 1 000 000
// uniform random points, without and with 100 break lines (CGAL: constrained Delaunay with
// the same polylines as constraints). Loading the vertex file is outside the timed region.
// CGAL inserts a range with its spatial sort; TrivolaIt by default inserts along a Hilbert
// curve and starts each walk next to its point (lmFast). BM_TrivolaItFrameWalk walks every
// point from the bottom frame edge in list order (lmWalk), for comparison; it runs at 100 000
// points only (at 1 000 000 it takes minutes).
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/mesh.h"
#include "triangulation/trivola.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;

struct Input {
  std::vector<Point> points;
  std::vector<std::vector<Point>> lines;
  std::string vertexFile;
  std::string outlineFile;
};

// Survey-like coordinates: a 1 km square at x near 500 000, y near 6 000 000; break lines of
// 6 points across it.
const Input& MakeInput(int n, int lineCount) {
  static std::vector<std::pair<std::pair<int, int>, Input>> cache;
  for (auto& [key, input] : cache) {
    if (key.first == n && key.second == lineCount) return input;
  }
  Input input;
  std::mt19937_64 gen(static_cast<unsigned>(n) * 31u + static_cast<unsigned>(lineCount));
  std::uniform_real_distribution<double> u(0.0, 1000.0);
  input.vertexFile = "/tmp/bench_trivola_v_" + std::to_string(n) + "_" + std::to_string(lineCount) + ".txt";
  input.outlineFile = "/tmp/bench_trivola_o_" + std::to_string(n) + "_" + std::to_string(lineCount) + ".txt";
  {
    std::FILE* f = std::fopen(input.vertexFile.c_str(), "w");
    for (int i = 0; i < n; ++i) {
      const double x = 500000.0 + u(gen), y = 6000000.0 + u(gen);
      input.points.emplace_back(x, y);
      std::fprintf(f, "%.3f %.3f %.3f\n", x, y, u(gen) * 0.01);
    }
    std::fclose(f);
  }
  {
    std::FILE* f = std::fopen(input.outlineFile.c_str(), "w");
    for (int l = 0; l < lineCount; ++l) {
      std::vector<Point> line;
      double x = 500000.0 + 50 + u(gen) * 0.9, y = 6000000.0 + 50 + u(gen) * 0.9;
      std::uniform_real_distribution<double> step(-60.0, 60.0);
      for (int k = 0; k < 6; ++k) {
        line.emplace_back(x, y);
        std::fprintf(f, "%.3f %.3f 1.0 Line%d\n", x, y, l + 1);
        x += step(gen);
        y += step(gen);
      }
      input.lines.push_back(line);
    }
    std::fclose(f);
  }
  cache.emplace_back(std::make_pair(n, lineCount), std::move(input));
  return cache.back().second;
}

void RunTrivola(benchmark::State& state, CTriangulation::LocateMode mode) {
  const Input& input = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  crt::pin_time(1);
  for (auto _ : state) {
    state.PauseTiming();
    CTriangulation& model = Triangulation;
    model.locateMode = mode;
    model.MemberSerialize(CTriangulation::mtHoles, input.outlineFile.c_str(), "");
    model.MemberSerialize(CTriangulation::mtBoundary, input.outlineFile.c_str(), "");
    model.MemberSerialize(CTriangulation::mtBreakLines, input.outlineFile.c_str(), "");
    model.MemberSerialize(CTriangulation::mtVertices, input.vertexFile.c_str(), "");
    state.ResumeTiming();
    model.TrivolaIt();
    state.PauseTiming();
    state.counters["half_edges"] = model.edges.edges.GetSize();
    model.Clear();
    state.ResumeTiming();
  }
  Triangulation.locateMode = CTriangulation::lmFast;
}

// The default: insertion along a Hilbert curve, walks from nearby.
void BM_TrivolaIt(benchmark::State& state) { RunTrivola(state, CTriangulation::lmFast); }

// For comparison: every walk from the bottom frame edge, vertices in list order.
void BM_TrivolaItFrameWalk(benchmark::State& state) { RunTrivola(state, CTriangulation::lmWalk); }

void BM_CgalDelaunay(benchmark::State& state) {
  const Input& input = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    if (input.lines.empty()) {
      CGAL::Delaunay_triangulation_2<Kernel> dt;
      dt.insert(input.points.begin(), input.points.end());
      benchmark::DoNotOptimize(dt.number_of_faces());
    } else {
      CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag> cdt;
      cdt.insert(input.points.begin(), input.points.end());
      for (const auto& line : input.lines) cdt.insert_constraint(line.begin(), line.end());
      benchmark::DoNotOptimize(cdt.number_of_faces());
    }
  }
}

}  // namespace

BENCHMARK(BM_TrivolaIt)->Args({100000, 0})->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrivolaItFrameWalk)->Args({100000, 0})->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalDelaunay)->Args({100000, 0})->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrivolaIt)->Args({1000000, 0})->Args({1000000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalDelaunay)->Args({1000000, 0})->Args({1000000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
