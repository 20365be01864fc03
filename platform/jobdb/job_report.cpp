// Read-back of a job database for hosts: summary counts and the JSON dump, straight from the
// tables (read-only connection, bound parameters only).
#include "platform/jobdb/job_report.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/jobdb/schema.h"
#include "platform/jobdb/sqlite_util.h"

namespace jobdb {

namespace {

// Reads a job database back through a read-only connection and turns it into a summary or a full
// JSON dump. ReadSummary collects the job settings, table counts and feature list into a
// JobSummary, which SummaryJson and SummaryText then format without touching the database.
// WriteDumpJson takes a separate path and streams points, features and their segments row by row
// from the tables to the output. Both readers first construct a ReadOnlyDb, which throws unless
// the file exists, opens and has the expected tables. The Json helpers share one convention: a
// value that is missing or not finite becomes null.
class ReadOnlyDb {
 public:
  // A constructor that throws never gets its destructor run, so each failure path after the open
  // closes the handle itself.
  explicit ReadOnlyDb(const std::string& path) {
    struct stat st {};
    // Checked ahead of the open so that a missing file gets its own error kind instead of the
    // general kCannotOpen.
    if (::stat(path.c_str(), &st) != 0) Fail(ODM::DbErrorC::kNoSuchDatabase, "job database: no database " + path);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and the error text belongs to
      // it. The message is therefore built before the close; closing a null handle does nothing.
      std::string m = "job database: cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      sqlite3_close(db_);
      Fail(ODM::DbErrorC::kCannotOpen, m);
    }
    // Waits up to 5 seconds for another connection's lock before a read fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    bool ok = false;
    try {
      // SQLite reads the file's content only when a statement needs it, so a file that is no
      // SQLite database fails here, as an exception out of the prepare, and not at the open.
      ok = IsJobDatabase(db_);
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
    if (!ok) {
      sqlite3_close(db_);
      Fail(ODM::DbErrorC::kNotJobDatabase, "job database: not a job database: " + path);
    }
  }
  ~ReadOnlyDb() { sqlite3_close(db_); }
  // A copy would close the same connection a second time.
  ReadOnlyDb(const ReadOnlyDb&) = delete;
  ReadOnlyDb& operator=(const ReadOnlyDb&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Meant for a query with one integer in its first column. A count(*) gives a row even for an empty
// table, so the 0 stands in only for a query without rows.
std::int64_t Count(sqlite3* db, const char* sql) {
  Stmt s(db, sql);
  s.Use();
  return s.Step() ? s.Int(0) : 0;
}

// Returns nullptr for a kind without a name, and the callers differ in what they make of it: the
// summary writes "none", the dump a JSON null.
const char* GeometryName(std::int64_t kind) {
  switch (kind) {
    case 1: return "polyline";
    case 2: return "area";
    case 3: return "terrainModel";
    default: return nullptr;
  }
}

// Escapes quotes, backslashes and control bytes; bytes from 0x20 up pass unchanged, so UTF-8 text
// stays as it is. The cast to unsigned matters: where char is signed, byte 0xC3 would be -61 and
// be taken for a control character.
void JsonString(std::ostream& o, std::string_view s) {
  o << '"';
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': o << "\\\""; break;
      case '\\': o << "\\\\"; break;
      case '\n': o << "\\n"; break;
      case '\r': o << "\\r"; break;
      case '\t': o << "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          o << buf;
        } else {
          o << ch;
        }
    }
  }
  o << '"';
}

void JsonNumber(std::ostream& o, double v) {
  // JSON has no NaN or infinity. Stmt::Real gives NaN for a NULL column, so an unknown height
  // arrives here and leaves as null.
  if (!std::isfinite(v)) {
    o << "null";
    return;
  }
  // Shortest text that reads back as the same double.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminator, so the length comes from the returned end pointer.
  o.write(buf, r.ptr - buf);
}

// A single-precision setting in its shortest float form.
void JsonFloat(std::ostream& o, double v) {
  if (!std::isfinite(v)) {
    o << "null";
    return;
  }
  char buf[32];
  // The cast selects the float overload; the double one would print the digits that widening
  // added.
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  o.write(buf, r.ptr - buf);
}

// "code" value from columns first.. first+2 (code id, group, description); null when the
// code id column is NULL.
void JsonCode(std::ostream& o, const Stmt& s, int first) {
  if (s.IsNull(first)) {
    o << "null";
    return;
  }
  o << "{\"codeId\":";
  JsonString(o, s.Text(first));
  o << ",\"group\":";
  // Tested apart from the code id, because a descriptor without a matching group still comes
  // through the left join, with a NULL name.
  if (s.IsNull(first + 1)) o << "null"; else JsonString(o, s.Text(first + 1));
  o << ",\"description\":";
  JsonString(o, s.Text(first + 2));
  o << '}';
}

}  // namespace

JobSummary ReadSummary(const std::string& path) {
  // Declared before the statements, so it is destroyed after them: sqlite3_close refuses to close
  // a connection that still has unfinalized statements.
  ReadOnlyDb db(path);
  JobSummary r;
  {
    Stmt s(db.get(),
           "SELECT name, kind, sub_kind, creator, client, comment, averaging_mode, avg_limit_pos, avg_limit_hgt, "
           "abs_diff_easting, abs_diff_northing, abs_diff_height, abs_diff_cartesian_x, abs_diff_cartesian_y, "
           "abs_diff_cartesian_z FROM job WHERE id = 1");
    s.Use();
    // CreateSchema inserts the row with id 1. Should it be absent, the defaults of JobSummary
    // stay.
    if (s.Step()) {
      r.name = s.Text(0);
      r.kind = static_cast<std::int32_t>(s.Int(1));
      r.subKind = static_cast<std::int32_t>(s.Int(2));
      r.creator = s.Text(3);
      r.client = s.Text(4);
      r.comment = s.Text(5);
      r.averagingMode = static_cast<std::int32_t>(s.Int(6));
      // Stored from single-precision values: shown as those (0.07, not 0.07000000029802322).
      r.avgLimitPos = static_cast<float>(s.Real(7));
      r.avgLimitHgt = static_cast<float>(s.Real(8));
      // Columns 9 to 14 follow the order of the SELECT, which has to match the order of
      // absDiffLimits: easting, northing, height, then cartesian X, Y, Z.
      for (int i = 0; i < 6; ++i) r.absDiffLimits[i] = static_cast<float>(s.Real(9 + i));
    }
  }
  r.abstractPoints = Count(db.get(), "SELECT count(*) FROM abstract_points");
  r.technicalPoints = Count(db.get(), "SELECT count(*) FROM points");
  // Counts features of every kind, so it can exceed the sum of the three counts below when some
  // have no geometry.
  r.features = Count(db.get(), "SELECT count(*) FROM features");
  r.polylines = Count(db.get(), "SELECT count(*) FROM features WHERE geometry_kind = 1");
  r.areas = Count(db.get(), "SELECT count(*) FROM features WHERE geometry_kind = 2");
  r.terrainModels = Count(db.get(), "SELECT count(*) FROM features WHERE geometry_kind = 3");
  r.codeGroups = Count(db.get(), "SELECT count(*) FROM code_groups");
  r.codeDescriptors = Count(db.get(), "SELECT count(*) FROM code_descriptors");
  r.codeInstances = Count(db.get(), "SELECT count(*) FROM code_instances");
  Stmt s(db.get(), "SELECT feature_id, geometry_kind, segment_count, triangle_count FROM features ORDER BY id");
  s.Use();
  while (s.Step()) {
    FeatureSummary f;
    f.id = s.Text(0);
    const char* g = GeometryName(s.Int(1));
    f.geometry = g ? g : "none";
    f.segments = s.Int(2);
    f.triangles = s.Int(3);
    // Must come before the move on the next line, which leaves f.id unspecified.
    if (s.Int(1) == 3) r.surfaces.push_back({f.id, f.triangles});
    r.featureList.push_back(std::move(f));
  }
  return r;
}

std::string SummaryJson(const JobSummary& r) {
  std::ostringstream o;
  o << "{\"job\":{\"name\":";
  JsonString(o, r.name);
  o << ",\"kind\":" << r.kind << ",\"subKind\":" << r.subKind << ",\"creator\":";
  JsonString(o, r.creator);
  o << ",\"client\":";
  JsonString(o, r.client);
  o << ",\"comment\":";
  JsonString(o, r.comment);
  o << ",\"averagingMode\":" << r.averagingMode << ",\"avgLimitPos\":";
  JsonFloat(o, r.avgLimitPos);
  o << ",\"avgLimitHgt\":";
  JsonFloat(o, r.avgLimitHgt);
  o << ",\"absDiffLimits\":[";
  for (int i = 0; i < 6; ++i) {
    if (i) o << ',';
    JsonFloat(o, r.absDiffLimits[i]);
  }
  // Closes the limits and the "job" object; the counts that follow are keys of the outer object.
  o << "]}";
  o << ",\"abstractPoints\":" << r.abstractPoints << ",\"technicalPoints\":" << r.technicalPoints
    << ",\"features\":" << r.features << ",\"polylines\":" << r.polylines << ",\"areas\":" << r.areas
    << ",\"terrainModels\":" << r.terrainModels << ",\"codeGroups\":" << r.codeGroups
    << ",\"codeDescriptors\":" << r.codeDescriptors << ",\"codeInstances\":" << r.codeInstances;
  o << ",\"surfaces\":[";
  for (std::size_t i = 0; i < r.surfaces.size(); ++i) {
    if (i) o << ',';
    o << "{\"name\":";
    JsonString(o, r.surfaces[i].name);
    o << ",\"triangles\":" << r.surfaces[i].triangles << '}';
  }
  o << "],\"featureList\":[";
  for (std::size_t i = 0; i < r.featureList.size(); ++i) {
    const FeatureSummary& f = r.featureList[i];
    if (i) o << ',';
    o << "{\"id\":";
    JsonString(o, f.id);
    o << ",\"geometry\":";
    JsonString(o, f.geometry);
    o << ",\"segments\":" << f.segments << ",\"triangles\":" << f.triangles << '}';
  }
  o << "]}\n";
  return o.str();
}

std::string SummaryText(const JobSummary& r) {
  std::ostringstream o;
  // Only sub-kinds 0 and 7 have words. Sub-kind 7 prints as "sub-kind surfaces [7]", while 3
  // prints as just "sub-kind [3]".
  const char* subKind = r.subKind == 0 ? "points and line work " : r.subKind == 7 ? "surfaces " : "";
  o << "Job: " << (r.name.empty() ? "(unnamed)" : r.name) << " (kind [" << r.kind << "], sub-kind " << subKind << "["
    << r.subKind << "])\n";
  if (!r.creator.empty()) o << "Creator: " << r.creator << "\n";
  if (!r.client.empty()) o << "Client: " << r.client << "\n";
  if (!r.comment.empty()) o << "Comment: " << r.comment << "\n";
  {
    std::ostringstream lim;
    // The stream's default of six significant digits applies, so this text may round where the
    // JSON form keeps the shortest exact float.
    for (int i = 0; i < 6; ++i) lim << (i ? " " : "") << static_cast<float>(r.absDiffLimits[i]);
    o << "Averaging: mode " << r.averagingMode << ", limits position " << static_cast<float>(r.avgLimitPos)
      << " height " << static_cast<float>(r.avgLimitHgt) << ", absolute differences " << lim.str() << "\n";
  }
  // Object kinds in words, the numbers the job stores for them in brackets.
  o << "Points: " << r.abstractPoints << " (abstract points), technical points: " << r.technicalPoints << "\n";
  o << "Features: " << r.features << ": lines [1] " << r.polylines << ", areas [2] " << r.areas << ", surfaces [3] "
    << r.terrainModels << "\n";
  o << "Codes: groups " << r.codeGroups << ", descriptors " << r.codeDescriptors << ", instances " << r.codeInstances
    << "\n";
  // Maps the names set by ReadSummary; "none" and any other text fall through to the last return.
  auto word = [](const std::string& geometry) -> std::string {
    if (geometry == "polyline") return "line [1]";
    if (geometry == "area") return "area [2]";
    if (geometry == "terrainModel") return "surface [3]";
    return "no geometry [0]";
  };
  if (!r.featureList.empty()) {
    o << "Feature list:\n";
    for (const FeatureSummary& f : r.featureList) {
      o << "  " << f.id << "  " << word(f.geometry) << "  ";
      if (f.geometry == "terrainModel") o << f.triangles << " triangles\n"; else o << f.segments << " segments\n";
    }
  }
  if (!r.surfaces.empty()) {
    o << "Surfaces:\n";
    for (const SurfaceSummary& sf : r.surfaces) o << "  " << sf.name << "  " << sf.triangles << " triangles\n";
  }
  return o.str();
}

void WriteDumpJson(const std::string& path, std::ostream& o) {
  // Throws before any output if the database cannot be used. A failure in a later step leaves o
  // with the JSON written so far, cut short.
  ReadOnlyDb db(path);
  o << "{\"points\":[";
  {
    // The id is the abstract point's, else the point's own, else empty. The subquery keeps the
    // lowest code instance id per owner: with instances 4 and 9 on one abstract point, 4 is used.
    // Joining code_instances directly would repeat the point once per code. Points that share an
    // abstract point show the same code.
    Stmt s(db.get(),
           "SELECT coalesce(ap.point_id, p.point_id, ''), p.ord1, p.ord2, p.ord3, p.height_kind, p.sub_class, "
           "p.time_stamp, d.code_id, g.name, d.description "
           "FROM points p LEFT JOIN abstract_points ap ON ap.id = p.abstract_point_id "
           "LEFT JOIN (SELECT owner_id, min(id) AS iid FROM code_instances WHERE owner_kind = 1 "
           "  GROUP BY owner_id) o ON o.owner_id = p.abstract_point_id "
           "LEFT JOIN code_instances ci ON ci.id = o.iid "
           "LEFT JOIN code_descriptors d ON d.id = ci.descriptor_id "
           "LEFT JOIN code_groups g ON g.id = d.group_id ORDER BY p.fid");
    s.Use();
    bool first = true;
    while (s.Step()) {
      if (!first) o << ',';
      first = false;
      o << "\n{\"id\":";
      JsonString(o, s.Text(0));
      o << ",\"ord1\":";
      JsonNumber(o, s.Real(1));
      o << ",\"ord2\":";
      JsonNumber(o, s.Real(2));
      o << ",\"ord3\":";
      JsonNumber(o, s.Real(3));
      // The same ordinates by name (ord1 is the northing, ord2 the easting).
      o << ",\"northing\":";
      JsonNumber(o, s.Real(1));
      o << ",\"easting\":";
      JsonNumber(o, s.Real(2));
      o << ",\"height\":";
      JsonNumber(o, s.Real(3));
      o << ",\"heightKind\":" << s.Int(4) << ",\"subClass\":" << s.Int(5) << ",\"timeStamp\":";
      JsonNumber(o, s.Real(6));
      o << ",\"code\":";
      JsonCode(o, s, 7);
      o << '}';
    }
  }
  o << "],\n\"features\":[";
  {
    // Picks one code per feature as the points query does, but with owner_kind 2 and the feature's
    // own row id as owner.
    Stmt f(db.get(),
           "SELECT f.id, f.feature_id, f.geometry_kind, f.triangle_count, d.code_id, g.name, d.description "
           "FROM features f "
           "LEFT JOIN (SELECT owner_id, min(id) AS iid FROM code_instances WHERE owner_kind = 2 "
           "  GROUP BY owner_id) o ON o.owner_id = f.id "
           "LEFT JOIN code_instances ci ON ci.id = o.iid "
           "LEFT JOIN code_descriptors d ON d.id = ci.descriptor_id "
           "LEFT JOIN code_groups g ON g.id = d.group_id ORDER BY f.id");
    // Prepared once and run again for each feature. The primary key (feature_ref, seq) serves both
    // the filter and the order.
    Stmt seg(db.get(),
             "SELECT kind, from_e, from_n, from_h, to_e, to_n, to_h, radius, clockwise FROM feature_segments "
             "WHERE feature_ref = ?1 ORDER BY seq");
    f.Use();
    bool first = true;
    while (f.Step()) {
      if (!first) o << ',';
      first = false;
      o << "\n{\"id\":";
      JsonString(o, f.Text(1));
      o << ",\"geometry\":";
      if (const char* g = GeometryName(f.Int(2))) JsonString(o, g); else o << "null";
      o << ",\"segments\":[";
      // Use resets the statement first, since SQLite rejects a bind on one that has been stepped
      // and not reset. The key bound is the row id in column 0, not the feature id text in column
      // 1.
      seg.Use().Bind(1, f.Int(0));
      bool firstSeg = true;
      while (seg.Step()) {
        if (!firstSeg) o << ',';
        firstSeg = false;
        // Any kind other than "arc" is written as a line, without radius or direction.
        const bool arc = seg.Text(0) == "arc";
        o << "{\"kind\":\"" << (arc ? "arc" : "line") << "\",\"from\":[";
        JsonNumber(o, seg.Real(1)); o << ','; JsonNumber(o, seg.Real(2)); o << ','; JsonNumber(o, seg.Real(3));
        o << "],\"to\":[";
        JsonNumber(o, seg.Real(4)); o << ','; JsonNumber(o, seg.Real(5)); o << ','; JsonNumber(o, seg.Real(6));
        o << ']';
        // The ends again with their coordinates by name, as points have them.
        for (auto [key, at] : {std::pair{",\"start\":{", 1}, std::pair{",\"end\":{", 4}}) {
          // The value at is the easting's column, with northing and height after it: for "end", at
          // is 4, so northing reads column 5, easting 4 and height 6. The arrays above put easting
          // first, these objects northing.
          o << key << "\"northing\":";
          JsonNumber(o, seg.Real(at + 1));
          o << ",\"easting\":";
          JsonNumber(o, seg.Real(at));
          o << ",\"height\":";
          JsonNumber(o, seg.Real(at + 2));
          o << '}';
        }
        if (arc) {
          o << ",\"radius\":";
          JsonNumber(o, seg.Real(7));
          o << ",\"clockwise\":" << (seg.Int(8) ? "true" : "false");
        }
        o << '}';
      }
      // The count stored with the feature; the triangles' corners are not part of the dump.
      o << "],\"triangles\":" << f.Int(3) << ",\"code\":";
      JsonCode(o, f, 4);
      o << '}';
    }
  }
  o << "]}\n";
}

}  // namespace jobdb
