// Schema of a job database. Layers (GeoPackage feature tables, srs -1, local grid):
//   points         the technical points: POINT, or POINT Z where the height is known;
//   line_work      one row per polyline feature: its segments densified (arcs every 5 degrees)
//                  into a MULTILINESTRING of connected runs, NULL when it has no segment. The
//                  geometry is the last column: a long line's blob is inserted as zeros of its
//                  size and written in pieces, and SQLite keeps only a trailing blob of zeros
//                  unexpanded in the record;
//   parcels        one row per area feature: its boundary densified into a POLYGON (the
//                  geometry last, as in line_work);
//   tin_triangles  one row per triangle of every terrain model: POLYGON Z (a b c a).
// Plain tables (registered as GeoPackage attribute tables): job, ellipsoids,
// transformation_sets, abstract_points, features, feature_segments (the exact segments:
// kind, end points with heights, radius, direction and centre), code_groups,
// code_descriptors, code_instances.
#include "platform/jobdb/schema.h"

#include "platform/jobdb/sqlite_util.h"

namespace jobdb {

namespace {

constexpr const char* kSchema = R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10300;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system'),
  ('WGS 84 geodetic', 4326, 'EPSG', 4326,
   'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]]',
   'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));

CREATE TABLE job (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', creator TEXT NOT NULL DEFAULT '',
  client TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '', kind INTEGER NOT NULL DEFAULT 0,
  sub_kind INTEGER NOT NULL DEFAULT 0, averaging_mode INTEGER NOT NULL DEFAULT 0,
  avg_limit_pos REAL NOT NULL DEFAULT 0, avg_limit_hgt REAL NOT NULL DEFAULT 0,
  abs_diff_easting REAL NOT NULL DEFAULT 0, abs_diff_northing REAL NOT NULL DEFAULT 0,
  abs_diff_height REAL NOT NULL DEFAULT 0, abs_diff_cartesian_x REAL NOT NULL DEFAULT 0,
  abs_diff_cartesian_y REAL NOT NULL DEFAULT 0, abs_diff_cartesian_z REAL NOT NULL DEFAULT 0,
  datum_for_averaging INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0);
INSERT INTO job (id) VALUES (1);
CREATE TABLE ellipsoids (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, semi_major_axis REAL, flattening REAL,
  status INTEGER NOT NULL DEFAULT 0);
CREATE TABLE transformation_sets (
  id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, name TEXT NOT NULL, target_datum INTEGER NOT NULL,
  ellipsoid_id INTEGER, status INTEGER NOT NULL DEFAULT 0);
CREATE TABLE abstract_points (
  id INTEGER PRIMARY KEY, point_id TEXT NOT NULL, status INTEGER NOT NULL DEFAULT 0);
CREATE TABLE points (
  fid INTEGER PRIMARY KEY, geom POINT, abstract_point_id INTEGER, point_id TEXT,
  ord1 REAL, ord2 REAL, ord3 REAL, system_kind INTEGER, height_kind INTEGER,
  source_pos INTEGER, source_hgt INTEGER, sub_class INTEGER, instrument_group INTEGER,
  coordinate_class INTEGER, time_stamp REAL, status INTEGER NOT NULL DEFAULT 0);
CREATE TABLE features (
  id INTEGER PRIMARY KEY, feature_id TEXT NOT NULL, feature_type INTEGER NOT NULL,
  creation_time REAL, modification_time REAL, stored_point_kind INTEGER NOT NULL,
  line_style INTEGER NOT NULL, line_thickness INTEGER NOT NULL, colour INTEGER NOT NULL,
  geometry_kind INTEGER NOT NULL, segment_count INTEGER NOT NULL, triangle_count INTEGER NOT NULL,
  status INTEGER NOT NULL DEFAULT 0);
CREATE INDEX features_id ON features(feature_id);
CREATE TABLE feature_segments (
  feature_ref INTEGER NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL,
  from_e REAL, from_n REAL, from_h REAL, to_e REAL, to_n REAL, to_h REAL,
  radius REAL, clockwise INTEGER, center_e REAL, center_n REAL,
  PRIMARY KEY (feature_ref, seq)) WITHOUT ROWID;
CREATE TABLE line_work (
  fid INTEGER PRIMARY KEY, feature_ref INTEGER NOT NULL, feature_id TEXT NOT NULL, segments INTEGER NOT NULL,
  geom MULTILINESTRING);
CREATE INDEX line_work_feature ON line_work(feature_ref);
CREATE TABLE parcels (
  fid INTEGER PRIMARY KEY, feature_ref INTEGER NOT NULL, feature_id TEXT NOT NULL, segments INTEGER NOT NULL,
  geom POLYGON);
CREATE INDEX parcels_feature ON parcels(feature_ref);
CREATE TABLE tin_triangles (
  fid INTEGER PRIMARY KEY, geom POLYGON, feature_ref INTEGER NOT NULL);
CREATE TABLE code_groups (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, status INTEGER NOT NULL DEFAULT 0);
CREATE INDEX code_groups_name ON code_groups(name);
CREATE TABLE code_descriptors (
  id INTEGER PRIMARY KEY, code_id TEXT NOT NULL, description TEXT NOT NULL,
  intended_use INTEGER NOT NULL, last_modification_time REAL, last_usage_time REAL,
  group_id INTEGER, status INTEGER NOT NULL DEFAULT 0);
CREATE INDEX code_descriptors_code ON code_descriptors(code_id, intended_use);
CREATE TABLE code_instances (
  id INTEGER PRIMARY KEY, descriptor_id INTEGER, owner_kind INTEGER NOT NULL,
  owner_id INTEGER NOT NULL, status INTEGER NOT NULL DEFAULT 0);

INSERT INTO gpkg_contents (table_name, data_type, identifier, description, srs_id) VALUES
  ('points', 'features', 'points', 'technical points of the job', -1),
  ('line_work', 'features', 'line_work', 'polyline features, densified', -1),
  ('parcels', 'features', 'parcels', 'area features (parcels)', -1),
  ('tin_triangles', 'features', 'tin_triangles', 'triangles of the terrain models', -1),
  ('job', 'attributes', 'job', 'the job', NULL),
  ('ellipsoids', 'attributes', 'ellipsoids', 'reference ellipsoids', NULL),
  ('transformation_sets', 'attributes', 'transformation_sets', 'transformation sets', NULL),
  ('abstract_points', 'attributes', 'abstract_points', 'point identities', NULL),
  ('features', 'attributes', 'features', 'features of every kind', NULL),
  ('code_groups', 'attributes', 'code_groups', 'code groups', NULL),
  ('code_descriptors', 'attributes', 'code_descriptors', 'code descriptors', NULL),
  ('code_instances', 'attributes', 'code_instances', 'code instances', NULL);
INSERT INTO gpkg_geometry_columns VALUES
  ('points', 'geom', 'POINT', -1, 2, 0),
  ('line_work', 'geom', 'MULTILINESTRING', -1, 0, 0),
  ('parcels', 'geom', 'POLYGON', -1, 0, 0),
  ('tin_triangles', 'geom', 'POLYGON', -1, 1, 0);
)SQL";

}  // namespace

void CreateSchema(sqlite3* db) {
  Exec(db, "BEGIN IMMEDIATE");
  try {
    Exec(db, kSchema);
    Exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

bool IsJobDatabase(sqlite3* db) {
  Stmt s(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
             "('job', 'features', 'points', 'gpkg_contents', 'code_descriptors')");
  s.Use();
  return s.Step() && s.Int(0) == 5;
}

}  // namespace jobdb
