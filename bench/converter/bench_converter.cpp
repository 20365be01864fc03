// Converter throughput against its floor. Points: a generated file of 200 000 coded CgPoints
// converted in mode 2, against pugixml reading the same file and inserting the same rows into
// SQLite in one transaction. Surfaces: a generated TIN of 1 000 000 points and about 2 000 000
// faces in mode 1, against pugixml and one SQLite insert of the triangles. Peak memory is the
// process's high-water mark after each run (the surface runs go last, largest first matters
// not: each reports the growth it caused).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/SorvanConverter.h"
#include "converter/jobdb/DataBaseZeno_007.h"

namespace {

constexpr int kPoints = 200000;
// 1000 x 1000 gives 1 000 000 points and 2 x 999 x 999 = 1 996 002 faces. The face rate in the
// surface runs is computed from this constant, not counted from the file.
constexpr int kGrid = 1000;  // surface: kGrid x kGrid points, 2 (kGrid-1)^2 faces

// The process id keeps two runs at the same time apart. Within one process the same name gives the
// same path, so job and floor databases reuse their file and must be deleted between runs.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("sorvan-bench-" + std::to_string(getpid()) + "-" + name)).string();
}

const std::string& PointsFile() {
  // The static initializer writes the file on the first call only; later calls just return the
  // path. The stream closes when the lambda returns, so the file is complete before a reader opens
  // it.
  static const std::string path = [] {
    std::string p = TempPath("points.xml");
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<LandXML>\n<Units><Metric linearUnit=\"meter\"/></Units>\n<CgPoints>\n";
    char line[160];
    for (int i = 0; i < kPoints; ++i) {
      // Codes repeat every 50 points. For i = 51 the line has name 51, code C1 and the values
      // 5000037.281 400057.630 103.570.
      std::snprintf(line, sizeof line, "<CgPoint name=\"%d\" code=\"C%d\">%.3f %.3f %.3f</CgPoint>\n", i, i % 50,
                    5000000.0 + i * 0.731, 400000.0 + (i % 977) * 1.13, 100.0 + (i % 89) * 0.07);
      out << line;
    }
    out << "</CgPoints>\n</LandXML>\n";
    return p;
  }();
  return path;
}

const std::string& SurfaceFile() {
  static const std::string path = [] {
    std::string p = TempPath("surface.xml");
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<LandXML>\n<Units><Metric linearUnit=\"meter\"/></Units>\n"
           "<Surfaces>\n<Surface name=\"Ground\">\n<Definition surfType=\"TIN\">\n<Pnts>\n";
    char line[160];
    for (int r = 0; r < kGrid; ++r) {
      for (int c = 0; c < kGrid; ++c) {
        // Ids start at 1 and run along the rows, and odd rows are shifted by 0.1 in the second
        // ordinate. For r = 1, c = 2 this writes id 1003 with 5002.000 3004.100 101.300.
        std::snprintf(line, sizeof line, "<P id=\"%d\">%.3f %.3f %.3f</P>\n", r * kGrid + c + 1, 5000.0 + r * 2.0,
                      3000.0 + c * 2.0 + (r % 2) * 0.1, 100.0 + ((r * 7 + c * 3) % 50) * 0.1);
        out << line;
      }
    }
    out << "</Pnts>\n<Faces>\n";
    for (int r = 0; r + 1 < kGrid; ++r) {
      for (int c = 0; c + 1 < kGrid; ++c) {
        // The four corners of one grid cell, split along the diagonal a-e. The first cell has a =
        // 1, b = 2, d = 1001, e = 1002 and gives faces 1 2 1002 and 1 1002 1001. The loops stop
        // one short of the grid size so that b and d exist.
        int a = r * kGrid + c + 1, b = a + 1, d = a + kGrid, e = d + 1;
        std::snprintf(line, sizeof line, "<F>%d %d %d</F>\n<F>%d %d %d</F>\n", a, b, e, a, e, d);
        out << line;
      }
    }
    out << "</Faces>\n</Definition>\n</Surface>\n</Surfaces>\n</LandXML>\n";
    return p;
  }();
  return path;
}

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it never falls when memory is
// released.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The -wal and -shm files belong to a database in WAL mode and have to go with it. A file that
// does not exist is no error here, as the result of remove is ignored.
void RemoveJob(const std::string& job) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((job + suffix).c_str());
}

// grouped: committed objects held up to 50 ms in one SQLite transaction, as the sorvan host
// opens its job database; otherwise every object's transaction is an SQLite commit.
int Convert(const std::string& file, int mode, bool grouped) {
  std::string job = TempPath("job.gpkg");
  RemoveJob(job);
  ODM::DbDatabaseC database;
  database.Open(job.c_str(), ODM::kOpenReadWriteCreate);
  if (grouped) database.SetSpecificParameter("CommitInterval", L"50");
  int result = ConvertLandXmlToOrvex(0, mode, file.c_str(), &database, L"Bench");
  // Closed before the files are deleted. Opening, closing and deleting all count in the measured
  // time, as they do in the floor functions.
  database.Close();
  RemoveJob(job);
  return result;
}

// Accepts the success codes of exec, prepare and step alike, so one helper serves them all. Any
// other code ends the whole program, so a floor is not timed on failed inserts.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// Three numbers of a content text (northing, easting, height).
void Numbers(const char* text, double out[3]) {
  const char* p = text;
  const char* end = text + std::char_traits<char>::length(text);
  for (int k = 0; k < 3; ++k) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
    // from_chars does not skip leading white space, hence the loop above. When no number can be
    // read it leaves the value at 0.0 and the pointer in place, so "12 x 3" yields 12, 0, 0.
    out[k] = 0.0;
    auto r = std::from_chars(p, end, out[k]);
    p = r.ptr;
  }
}

sqlite3* OpenFloorDb(const std::string& path, const char* schema) {
  RemoveJob(path);
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db);
  // Set before any transaction is open, because SQLite cannot switch the journal mode inside one.
  Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr), db);
  Check(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db);
  return db;
}

void FloorPoints(const std::string& file) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) std::abort();
  std::string path = TempPath("floor.sqlite");
  sqlite3* db = OpenFloorDb(path, "CREATE TABLE points(name TEXT, code TEXT, ord1 REAL, ord2 REAL, ord3 REAL);");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO points VALUES(?,?,?,?,?)", -1, &insert, nullptr), db);
  // Without an explicit transaction each insert would be a commit of its own.
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  for (pugi::xml_node p : doc.child("LandXML").child("CgPoints").children("CgPoint")) {
    double v[3];
    Numbers(p.child_value(), v);
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text. The strings belong
    // to doc, which lives until after the last step.
    sqlite3_bind_text(insert, 1, p.attribute("name").value(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, p.attribute("code").value(), -1, SQLITE_STATIC);
    for (int k = 0; k < 3; ++k) sqlite3_bind_double(insert, k + 3, v[k]);
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  // The statement goes first: sqlite3_close refuses to close a connection that still has one.
  sqlite3_finalize(insert);
  sqlite3_close(db);
  RemoveJob(path);
}

void FloorSurface(const std::string& file) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) std::abort();
  pugi::xml_node def = doc.child("LandXML").child("Surfaces").child("Surface").child("Definition");
  std::unordered_map<long, std::array<double, 3>> points;
  // Room for all points up front, so the map does not rehash while it fills.
  points.reserve(static_cast<std::size_t>(kGrid) * kGrid);
  for (pugi::xml_node p : def.child("Pnts").children("P")) {
    double v[3];
    Numbers(p.child_value(), v);
    // The file gives northing before easting; the first two values are swapped to store x, y, z.
    // Point 1, "5000.000 3000.000 100.000", becomes {3000, 5000, 100}.
    points.emplace(p.attribute("id").as_int(), std::array<double, 3>{v[1], v[0], v[2]});
  }
  std::string path = TempPath("floor.sqlite");
  sqlite3* db = OpenFloorDb(path, "CREATE TABLE triangles(x1 REAL,y1 REAL,z1 REAL,x2 REAL,y2 REAL,z2 REAL,x3 REAL,y3 REAL,z3 REAL);");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO triangles VALUES(?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), db);
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  for (pugi::xml_node f : def.child("Faces").children("F")) {
    double ids[3];
    Numbers(f.child_value(), ids);
    for (int k = 0; k < 3; ++k) {
      // The ids were parsed as doubles, which hold integers of this size exactly. A face naming an
      // unknown point makes at() throw.
      const auto& v = points.at(static_cast<long>(ids[k]));
      // SQLite parameters count from 1: corner k = 1, ordinate j = 2 binds parameter 6, which is
      // z2.
      for (int j = 0; j < 3; ++j) sqlite3_bind_double(insert, k * 3 + j + 1, v[static_cast<std::size_t>(j)]);
    }
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  RemoveJob(path);
}

void Report(benchmark::State& state, double items, const char* unit, long rssBefore) {
  // The items are those of one iteration; the library multiplies them by the iteration count
  // before dividing by the time. Three iterations over 200 000 points count as 600 000.
  state.counters[unit] = benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peakRssMB"] = static_cast<double>(PeakRssKb()) / 1024.0;
  // Zero when the run stayed below a peak reached earlier in the process.
  state.counters["rssGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}

void BM_PointsConverter(benchmark::State& state) {
  const std::string& file = PointsFile();
  // Read after the input file exists, so generating it counts neither as growth nor as time.
  long rss = PeakRssKb();
  for (auto _ : state) {
    if (Convert(file, 2, state.range(0) != 0) != 0) state.SkipWithError("conversion failed");
  }
  Report(state, kPoints, "points/s", rss);
}

void BM_PointsFloor(benchmark::State& state) {
  const std::string& file = PointsFile();
  long rss = PeakRssKb();
  for (auto _ : state) FloorPoints(file);
  Report(state, kPoints, "points/s", rss);
}

void BM_SurfaceFloor(benchmark::State& state) {
  const std::string& file = SurfaceFile();
  long rss = PeakRssKb();
  for (auto _ : state) FloorSurface(file);
  Report(state, 2.0 * (kGrid - 1) * (kGrid - 1), "faces/s", rss);
}

void BM_SurfaceConverter(benchmark::State& state) {
  const std::string& file = SurfaceFile();
  long rss = PeakRssKb();
  for (auto _ : state) {
    if (Convert(file, 1, state.range(0) != 0) != 0) state.SkipWithError("conversion failed");
  }
  Report(state, 2.0 * (kGrid - 1) * (kGrid - 1), "faces/s", rss);
}

BENCHMARK(BM_PointsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
// Argument: 1 grouped commits (the sorvan host), 0 one SQLite commit per object.
BENCHMARK(BM_PointsConverter)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(0);
// Benchmarks run in the order registered here, and the peak never falls. The surface floor
// therefore reports only growth beyond what the converter already reached.
BENCHMARK(BM_SurfaceConverter)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1);
BENCHMARK(BM_SurfaceFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string* f : {&PointsFile(), &SurfaceFile()}) std::remove(f->c_str());
  return 0;
}
