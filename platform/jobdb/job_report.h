// Read-back of a job database for hosts (the sorvan summary and dump commands): counts, the
// features with their segment counts, the surfaces with their triangle counts, and the whole
// content of points and features as JSON. Opens the file read-only; errors are ODM::DbErrorC.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace jobdb {

struct FeatureSummary {
  std::string id;        // feature id (UTF-8)
  std::string geometry;  // "polyline", "area", "terrainModel" or "none"
  std::int64_t segments = 0;
  std::int64_t triangles = 0;
};

struct SurfaceSummary {
  std::string name;
  std::int64_t triangles = 0;
};

struct JobSummary {
  std::string name;  // job name (UTF-8); empty when unnamed
  std::int32_t kind = 0;
  std::int32_t subKind = 0;
  std::string creator, client, comment;
  std::int32_t averagingMode = 0;
  double avgLimitPos = 0.0, avgLimitHgt = 0.0;  // single-precision values as stored
  double absDiffLimits[6] = {0, 0, 0, 0, 0, 0};  // easting, northing, height, cartesian X, Y, Z
  std::int64_t abstractPoints = 0;
  std::int64_t technicalPoints = 0;
  std::int64_t features = 0;
  std::int64_t polylines = 0;
  std::int64_t areas = 0;
  std::int64_t terrainModels = 0;
  std::int64_t codeGroups = 0;
  std::int64_t codeDescriptors = 0;
  std::int64_t codeInstances = 0;
  std::vector<FeatureSummary> featureList;  // in writing order
  std::vector<SurfaceSummary> surfaces;     // terrain-model features, in writing order
};

// Reads the summary of the job database file at path.
JobSummary ReadSummary(const std::string& path);

// One JSON object with the keys "job" {"name","kind","subKind","creator","client","comment",
// "averagingMode","avgLimitPos","avgLimitHgt","absDiffLimits" [6]}, "abstractPoints",
// "technicalPoints", "features", "polylines", "areas", "terrainModels", "codeGroups",
// "codeDescriptors", "codeInstances", "surfaces" [{"name","triangles"}] and
// "featureList" [{"id","geometry","segments","triangles"}]; ends with a newline.
std::string SummaryJson(const JobSummary& summary);

// Plain-text form: job name and settings, the counts with the object kinds in words (the
// numbers the job stores for them in brackets), one line per feature with its segment count
// and one per surface with its triangle count.
std::string SummaryText(const JobSummary& summary);

// Writes the job's content as one JSON object: "points" (in writing order: "id", "ord1",
// "ord2", "ord3" or null, the same as "northing", "easting", "height", "heightKind",
// "subClass", "timeStamp", "code" null or {"codeId", "group","description"}) and "features"
// ("id", "geometry", "segments" [{"kind" "line" or "arc", "from", "to" as [easting, northing,
// height or null], the same as "start" and "end" {"northing", "easting", "height"}, and for
// arcs "radius" and "clockwise"}], "triangles", "code"). Streams; ends with a newline.
void WriteDumpJson(const std::string& path, std::ostream& out);

}  // namespace jobdb
