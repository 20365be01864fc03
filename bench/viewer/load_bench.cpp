// Load speed and peak memory of the viewer's DXF reader, side by side with ezdxf (Debian
// python3-ezdxf) and GDAL's DXF driver (ogrinfo from gdal-bin) on the same files: a generated
// 50 MB drawing (lines, polylines, texts, blocks with many inserts) and the largest files of
// the shared corpus.
//
// Every tool, ours included, runs as its own process (pictor info), so that "peak_MB" is each
// process's maximum resident set; "MB/s" is the file size over the wall time. The in-process
// load of the control is measured as well (no process start, no printing).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/activex/host.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

namespace fs = std::filesystem;

// --- The generated drawing ----------------------------------------------------------------

class Writer {
 public:
  // An empty PATH writes nothing and only counts the bytes.
  explicit Writer(const std::string& path) {
    if (!path.empty()) out_.open(path, std::ios::binary);
  }
  void P(int code, const std::string& value) {
    char c[8];
    std::snprintf(c, sizeof c, "%3d", code);
    size_ += static_cast<std::int64_t>(std::strlen(c) + value.size() + 4);
    if (out_.is_open()) out_ << c << "\r\n" << value << "\r\n";
  }
  void P(int code, double value) {
    char v[32];
    std::snprintf(v, sizeof v, "%.6f", value);
    P(code, std::string(v));
  }
  std::int64_t Size() const { return size_; }

 private:
  std::ofstream out_;
  std::int64_t size_ = 0;
};

// PREFIX followed by the decimal N (snprintf: GCC 12 at -O3 warns falsely on string + string).
std::string Cat(const char* prefix, long n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%ld", prefix, n);
  return buf;
}

// A deterministic drawing of about TARGET bytes; with LW the same drawing (the same entities
// and vertices, so a smaller file) with its polylines written as LWPOLYLINEs instead of
// POLYLINE, VERTEX and SEQEND entities. Returns the number of entities of the ENTITIES section.
long GenerateDrawing(const std::string& path, std::int64_t target, bool lw = false) {
  Writer w(path);
  unsigned state = 12345;
  auto rnd = [&](double scale) {
    state = state * 214013u + 2531011u;
    return static_cast<double>((state >> 8) & 0xFFFFF) / 1048576.0 * scale;
  };
  const int kLayers = 24;
  const int kBlocks = 40;
  w.P(0, "SECTION");
  w.P(2, "HEADER");
  w.P(9, "$ACADVER");
  w.P(1, lw ? "AC1015" : "AC1009");
  w.P(9, "$EXTMIN");
  w.P(10, 0.0);
  w.P(20, 0.0);
  w.P(9, "$EXTMAX");
  w.P(10, 10000.0);
  w.P(20, 10000.0);
  w.P(0, "ENDSEC");
  w.P(0, "SECTION");
  w.P(2, "TABLES");
  w.P(0, "TABLE");
  w.P(2, "LAYER");
  w.P(70, std::to_string(kLayers));
  for (int i = 0; i < kLayers; ++i) {
    w.P(0, "LAYER");
    w.P(2, Cat("LAYER_", i));
    w.P(70, "0");
    w.P(62, std::to_string(1 + i % 7));
    w.P(6, "CONTINUOUS");
  }
  w.P(0, "ENDTAB");
  w.P(0, "ENDSEC");
  w.P(0, "SECTION");
  w.P(2, "BLOCKS");
  for (int b = 0; b < kBlocks; ++b) {
    w.P(0, "BLOCK");
    w.P(8, "0");
    w.P(2, Cat("SYMBOL_", b));
    w.P(70, "0");
    w.P(10, 0.0);
    w.P(20, 0.0);
    for (int k = 0; k < 6; ++k) {
      w.P(0, "LINE");
      w.P(8, "0");
      w.P(10, rnd(2) - 1);
      w.P(20, rnd(2) - 1);
      w.P(11, rnd(2) - 1);
      w.P(21, rnd(2) - 1);
    }
    w.P(0, "CIRCLE");
    w.P(8, "0");
    w.P(10, 0.0);
    w.P(20, 0.0);
    w.P(40, 0.75);
    w.P(0, "TEXT");
    w.P(8, "0");
    w.P(10, 0.0);
    w.P(20, -1.2);
    w.P(40, 0.25);
    w.P(1, Cat("S", b));
    w.P(0, "ENDBLK");
    w.P(8, "0");
  }
  w.P(0, "ENDSEC");
  w.P(0, "SECTION");
  w.P(2, "ENTITIES");
  long n = 0;
  // The LWPOLYLINE form stops after as many entities as the POLYLINE form of TARGET bytes has.
  const long entities = lw ? GenerateDrawing(std::string(), target, false) : 0;
  while (lw ? n < entities : w.Size() < target) {
    const std::string layer = Cat("LAYER_", n % kLayers);
    switch (n % 10) {
      case 0: case 1: case 2: case 3: case 4:
        w.P(0, "LINE");
        w.P(8, layer);
        w.P(10, rnd(10000));
        w.P(20, rnd(10000));
        w.P(30, 0.0);
        w.P(11, rnd(10000));
        w.P(21, rnd(10000));
        w.P(31, 0.0);
        break;
      case 5: case 6: {
        if (lw) {
          w.P(0, "LWPOLYLINE");
          w.P(8, layer);
          w.P(90, "6");
          w.P(70, (n % 20) == 5 ? "1" : "0");
          const double x = rnd(10000), y = rnd(10000);
          for (int v = 0; v < 6; ++v) {
            w.P(10, x + rnd(20));
            w.P(20, y + rnd(20));
          }
          break;
        }
        w.P(0, "POLYLINE");
        w.P(8, layer);
        w.P(66, "1");
        w.P(70, (n % 20) == 5 ? "1" : "0");
        const double x = rnd(10000), y = rnd(10000);
        for (int v = 0; v < 6; ++v) {
          w.P(0, "VERTEX");
          w.P(8, layer);
          w.P(10, x + rnd(20));
          w.P(20, y + rnd(20));
          w.P(30, 0.0);
        }
        w.P(0, "SEQEND");
        w.P(8, layer);
        break;
      }
      case 7:
        w.P(0, "TEXT");
        w.P(8, layer);
        w.P(10, rnd(10000));
        w.P(20, rnd(10000));
        w.P(30, 0.0);
        w.P(40, 2.5);
        w.P(1, Cat("Label %%c", n));
        w.P(7, "STANDARD");
        break;
      default:
        w.P(0, "INSERT");
        w.P(8, layer);
        w.P(2, Cat("SYMBOL_", n % kBlocks));
        w.P(10, rnd(10000));
        w.P(20, rnd(10000));
        w.P(30, 0.0);
        w.P(41, 2.0);
        w.P(42, 2.0);
        w.P(50, rnd(360));
        break;
    }
    ++n;
  }
  w.P(0, "ENDSEC");
  w.P(0, "EOF");
  return n;
}

std::string GeneratedFile(bool lw = false) {
  const std::string p =
      (fs::temp_directory_path() / (lw ? "pictor-bench-50mb-lw.dxf" : "pictor-bench-50mb.dxf")).string();
  std::error_code ec;
  if (!fs::exists(p) || fs::file_size(p, ec) < (lw ? 30'000'000u : 50'000'000u)) {
    GenerateDrawing(p, 50'000'000, lw);
  }
  return p;
}

// --- Running a tool as a process ----------------------------------------------------------

struct RunResult {
  double seconds = 0;
  double peakMB = 0;
  int status = -1;
};

RunResult Run(const std::vector<std::string>& argv) {
  RunResult r;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void ToolBench(benchmark::State& state, std::vector<std::string> argv, std::string file) {
  const double mb = static_cast<double>(fs::file_size(file)) / 1e6;
  double peak = 0;
  for (auto _ : state) {
    const RunResult r = Run(argv);
    if (r.status != 0) {
      state.SkipWithError("tool failed or is not installed");
      return;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peakMB);
  }
  state.counters["MB/s"] = benchmark::Counter(mb * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak;
  state.counters["file_MB"] = mb;
}

void InProcessBench(benchmark::State& state, std::string file, bool newer) {
  const double bytes = static_cast<double>(fs::file_size(file));
  std::int32_t seq = 0;
  for (auto _ : state) {
    pictor::DXF dxf;
    dxf.NewerEntities(newer);
    dxf.filename(file);
    dxf.Regen(pictor::dxfMergeNew);
    seq = dxf.Store().gSeqCount;
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["entities"] = seq;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string corpus = std::string(GEO_CORPUS) + "/dxf/";
  std::vector<std::pair<std::string, std::string>> files = {{"generated_50MB", GeneratedFile()},
                                                             {"generated_50MB_lwpolyline", GeneratedFile(true)}};
  for (const char* name : {"ezdxf_10k_lines.dxf", "redwg_example_r2000.dxf", "redwg_example_r13.dxf"}) {
    if (fs::exists(corpus + name)) files.emplace_back(name, corpus + name);
  }
  const std::string pictor = std::string(GEO_BIN_DIR) + "/pictor";
  const char* ezdxfScript = "import ezdxf, sys; d = ezdxf.readfile(sys.argv[1]); len(d.modelspace())";
  for (const auto& [label, path] : files) {
    const bool big = label.rfind("generated_50MB", 0) == 0;
    benchmark::RegisterBenchmark(("load/pictor_inprocess/" + label).c_str(), InProcessBench, path, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(big ? 3 : 20);
    // The same load reading the entities of newer drawings (what pictor info does).
    benchmark::RegisterBenchmark(("load/pictor_inprocess_newer/" + label).c_str(), InProcessBench, path, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(big ? 3 : 20);
    benchmark::RegisterBenchmark(("load/pictor/" + label).c_str(), ToolBench,
                                 std::vector<std::string>{pictor, "info", path}, path)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(big ? 3 : 10);
    benchmark::RegisterBenchmark(("load/ogrinfo/" + label).c_str(), ToolBench,
                                 std::vector<std::string>{"ogrinfo", "-ro", "-al", "-so", path}, path)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(big ? 1 : 5);
    benchmark::RegisterBenchmark(("load/ezdxf/" + label).c_str(), ToolBench,
                                 std::vector<std::string>{"/usr/bin/python3", "-c", ezdxfScript, path}, path)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
