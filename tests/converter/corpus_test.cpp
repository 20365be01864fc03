// Every LandXML file of the shared corpus converts in both modes, and what lands in the job
// agrees with what an XML parser reads from the file under the converter's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conversion.h"
#include "landxml_oracle.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

// Converts each LandXML file of the corpus and compares the resulting job with what oracle::Read
// takes from the same input. CorpusFiles turns the manifest into paths, and the fixture loads them
// before each test, so the loops run over one shared list. Results come back by separate routes:
// the Dump or Summary of the job, the feature counts that ogrinfo prints, and a validator script
// run through Shell. The first two tests drop the ogrinfo comparison when it yields nothing, while
// the last one is skipped without its tools.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::string corpus = GEO_CORPUS;
  if (corpus.empty()) return files;
  // A manifest that cannot be opened makes both getline calls fail, so the list stays empty and
  // the tests are skipped rather than failed.
  std::ifstream manifest(corpus + "/landxml/MANIFEST.tsv");
  std::string line;
  std::getline(manifest, line);  // header
  while (std::getline(manifest, line)) {
    // The path is the first column: "a.xml\t12" gives "a.xml". Without a tab, find returns npos
    // and the whole line is taken; an empty line gives an empty name, which is dropped.
    std::string name = line.substr(0, line.find('\t'));
    if (!name.empty()) files.push_back(corpus + "/landxml/" + name);
  }
  return files;
}

// Feature counts per layer as ogrinfo lists them ("" when ogrinfo is not installed).
std::map<std::string, long> OgrLayerCounts(const std::string& job) {
  std::map<std::string, long> counts;
  std::string command = "ogrinfo -ro -so -al '" + job + "' 2>/dev/null";
  // popen starts a shell, so it succeeds even when ogrinfo is missing. The missing tool then shows
  // as empty output and hence an empty map.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return counts;
  char buffer[4096];
  std::string layer;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line = buffer;
    // The label is 12 characters long, so the length of the name is the last index - 12 + 1. For
    // "Layer name: points\n" the last character that counts is at 17, and 17 - 11 gives 6.
    if (line.rfind("Layer name: ", 0) == 0) layer = line.substr(12, line.find_last_not_of("\r\n") - 11);
    // The count belongs to the layer name read last, because ogrinfo prints the name before the
    // count. The label takes 15 characters, and stol stops at the line break.
    if (line.rfind("Feature Count: ", 0) == 0) counts[layer] = std::stol(line.substr(15));
  }
  pclose(pipe);
  return counts;
}

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = CorpusFiles();
    // A skip in SetUp keeps the test body from running, so the tests may loop over files_ without
    // checking it and cannot pass on an empty corpus.
    if (files_.empty()) GTEST_SKIP() << "no corpus beside the project";
  }
  std::vector<std::string> files_;
};

TEST_F(Corpus, EveryFileConvertsInModeTwoWithThePointsItHolds) {
  TempDir dir;
  for (const std::string& file : files_) {
    std::string name = std::filesystem::path(file).filename().string();
    SCOPED_TRACE(name);
    oracle::Content expected = oracle::Read(file);
    std::string job = dir.File(name + ".2.gpkg");
    RunResult run = Convert(job, file.c_str());
    // An ASSERT ends the whole test, so the files after a failed conversion are not tried; the
    // EXPECT lines let the loop go on.
    ASSERT_EQ(run.result, 0) << run.errors;
    EXPECT_EQ(run.errorLines(), 0u) << run.errors;
    testjson::Value dump = Dump(job);
    const testjson::Value& points = dump["points"];
    // The loop below indexes the dumped points up to the expected size, and compares them in
    // order, so a different count has to stop the test here.
    ASSERT_EQ(points.size(), expected.points.size());
    for (std::size_t i = 0; i < expected.points.size(); ++i) {
      const oracle::Point& p = expected.points[i];
      SCOPED_TRACE(p.id);
      EXPECT_EQ(points[i]["id"].string, p.id);
      // A point has a null code in the job only if both its code and its group are empty. A group
      // alone is enough to give it a code object with an empty codeId.
      if (p.codeId.empty() && p.group.empty()) {
        EXPECT_TRUE(points[i]["code"].IsNull());
      } else {
        ASSERT_FALSE(points[i]["code"].IsNull());
        EXPECT_EQ(points[i]["code"]["codeId"].string, p.codeId);
        EXPECT_EQ(points[i]["code"]["group"].string, p.group);
      }
    }
    // Line work: the features with their segment counts (a feature that waited for a point
    // further on is written when the point arrives: compared in order of id and content).
    const testjson::Value& written = dump["features"];
    ASSERT_EQ(written.size(), expected.features.size());
    std::vector<oracle::Feature> features;
    for (std::size_t i = 0; i < written.size(); ++i) {
      const testjson::Value& f = written[i];
      // A feature without a code is given an empty layerCode, since a null has no "codeId" to
      // compare with the expected side.
      features.push_back(oracle::Feature{f["id"].string, f["geometry"].string == "area",
                                         static_cast<int>(f["segments"].size()),
                                         f["code"].IsNull() ? std::string() : f["code"]["codeId"].string});
    }
    // The key covers the four compared fields, so features that share an id still line up after
    // sorting. Ordering by id alone could pair two of them wrongly.
    auto key = [](const oracle::Feature& f) { return std::tie(f.id, f.isParcel, f.segments, f.layerCode); };
    auto order = [&key](const oracle::Feature& a, const oracle::Feature& b) { return key(a) < key(b); };
    std::vector<oracle::Feature> wanted = expected.features;
    std::sort(features.begin(), features.end(), order);
    std::sort(wanted.begin(), wanted.end(), order);
    std::size_t parcels = 0, segments = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const oracle::Feature& f = wanted[i];
      SCOPED_TRACE(f.id);
      EXPECT_EQ(features[i].id, f.id);
      EXPECT_EQ(features[i].isParcel, f.isParcel);
      EXPECT_EQ(features[i].segments, f.segments);
      EXPECT_EQ(features[i].layerCode, f.layerCode);
      // The bool adds 0 or 1, which splits the features into the parcels and line_work layers
      // checked below.
      parcels += f.isParcel;
      segments += static_cast<std::size_t>(f.segments);
    }
    std::map<std::string, long> layers = OgrLayerCounts(job);
    if (!layers.empty()) {
      EXPECT_EQ(layers["points"], static_cast<long>(expected.points.size())) << "ogrinfo points";
      // operator[] gives 0 for a layer that ogrinfo did not list, so a job without a parcels layer
      // still matches an expectation of no parcels.
      EXPECT_EQ(layers["parcels"], static_cast<long>(parcels)) << "ogrinfo parcels";
      EXPECT_EQ(layers["line_work"], static_cast<long>(expected.features.size() - parcels))
          << "ogrinfo line work";
    }
    // Recorded in the gtest report and not checked; the file name in front keeps the values of
    // different files apart.
    RecordProperty(name + ".points", static_cast<int>(expected.points.size()));
    RecordProperty(name + ".features", static_cast<int>(expected.features.size()));
    RecordProperty(name + ".parcels", static_cast<int>(parcels));
    RecordProperty(name + ".segments", static_cast<int>(segments));
  }
}

TEST_F(Corpus, EveryFileConvertsInModeOneWithItsSurfaces) {
  TempDir dir;
  for (const std::string& file : files_) {
    std::string name = std::filesystem::path(file).filename().string();
    SCOPED_TRACE(name);
    oracle::Content expected = oracle::Read(file);
    std::string job = dir.File(name + ".1.gpkg");
    CallOptions options;
    options.mode = 1;
    options.window = true;
    RunResult run = Convert(job, file.c_str(), options);
    ASSERT_EQ(run.result, 0) << run.errors;
    // A control whose text was never set counts as 0, so an expectation of zero holds whether the
    // counter showed "0" or nothing.
    auto counter = [&run](int id) {
      auto it = run.counters.find(id);
      return it == run.counters.end() ? 0L : std::stol(it->second);
    };
    EXPECT_EQ(counter(1007), expected.surfacePoints);
    EXPECT_EQ(counter(1010), expected.acceptedFaces);
    EXPECT_EQ(counter(1008), expected.refusedFaces);
    bool attention = false;
    for (const auto& box : run.boxes) attention = attention || box.caption == "Attention";
    // This holds in both directions: refused faces must raise the box, and a file without them
    // must not show one.
    EXPECT_EQ(attention, expected.refusedFaces > 0);
    testjson::Value summary = Summary(job);
    const testjson::Value& surfaces = summary["surfaces"];
    ASSERT_EQ(surfaces.size(), expected.surfaces.size());
    for (std::size_t i = 0; i < expected.surfaces.size(); ++i) {
      SCOPED_TRACE(expected.surfaces[i].name);
      EXPECT_EQ(surfaces[i]["name"].string, expected.surfaces[i].name);
      EXPECT_EQ(surfaces[i]["triangles"].number, expected.surfaces[i].accepted);
    }
    EXPECT_EQ(summary["abstractPoints"].number, 0);
    std::map<std::string, long> layers = OgrLayerCounts(job);
    if (!layers.empty()) {
      // The layer holds the triangles of all surfaces together, so it is compared with the total
      // and not with the counts per surface.
      EXPECT_EQ(layers["tin_triangles"], expected.acceptedFaces) << "ogrinfo TIN triangles";
    }
  }
}

// Output and exit status of a shell command (standard error folded in).
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, out};
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  // A command ended by a signal gives -1, as does a pipe that could not be opened, so neither can
  // pass for exit status 0.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Validator() {
  // The first path that exists wins; an empty result tells the test to skip.
  for (const char* path : {"/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py",
                           "/usr/share/doc/python3-gdal/examples/validate_gpkg.py"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

// Every job the corpus makes, in both modes, is a GeoPackage that GDAL's own validator passes
// (its extra checks, warnings as errors) and that ogrinfo opens without a warning; the layer
// extents in gpkg_contents hold every point of the layer.
TEST_F(Corpus, EveryJobIsAConformingGeoPackage) {
  const std::string validator = Validator();
  if (validator.empty() || Shell("command -v ogrinfo").first != 0) GTEST_SKIP() << "python3-gdal / gdal-bin missing";
  TempDir dir;
  for (const std::string& file : files_) {
    for (int mode : {1, 2}) {
      // The mode is part of the name because both jobs of a file lie in the same directory.
      const std::string name = std::filesystem::path(file).filename().string() + "." + std::to_string(mode);
      SCOPED_TRACE(name);
      const std::string job = dir.File(name + ".gpkg");
      CallOptions options;
      options.mode = mode;
      ASSERT_EQ(Convert(job, file.c_str(), options).result, 0);
      auto [status, out] = Shell("python3 '" + validator + "' --extra --warning-as-error '" + job + "'");
      EXPECT_EQ(status, 0) << out;
      auto [ogrStatus, ogr] = Shell("ogrinfo -ro -al -so '" + job + "'");
      EXPECT_EQ(ogrStatus, 0) << ogr;
      // ogrinfo can print a warning and still exit with 0, so its text is searched too. Shell has
      // folded standard error into it.
      EXPECT_EQ(ogr.find("Warning"), std::string::npos) << ogr;
      EXPECT_EQ(ogr.find("ERROR"), std::string::npos) << ogr;
      if (mode == 2) {
        testjson::Value points = Dump(job)["points"];
        // The start values lie far outside the coordinates, so the first point replaces all four.
        double minE = 1e300, maxE = -1e300, minN = 1e300, maxN = -1e300;
        for (const auto& p : points.array) {
          minE = std::min(minE, p["easting"].number);
          maxE = std::max(maxE, p["easting"].number);
          minN = std::min(minN, p["northing"].number);
          maxN = std::max(maxN, p["northing"].number);
        }
        if (!points.array.empty()) {
          char expected[256];
          // ogrinfo prints extents with six decimals, so the comparison is made on text of that
          // form: a lowest easting of 2000.5 becomes "2000.500000".
          std::snprintf(expected, sizeof expected, "Extent: (%f, %f) - (%f, %f)", minE, minN, maxE, maxN);
          // Each layer has its own extent line, so the search for "Extent: " starts at the points
          // layer and not at the top of the output.
          const std::size_t layer = ogr.find("Layer name: points");
          ASSERT_NE(layer, std::string::npos) << ogr;
          EXPECT_EQ(ogr.substr(ogr.find("Extent: ", layer), std::strlen(expected)), expected) << ogr;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvan
