// Layout of a job database file: a GeoPackage (application id "GPKG", version 1.3) with the
// layers points, line_work, parcels and tin_triangles, and the plain tables of the job
// objects. Table, layer and index names are fixed here; none comes from file content.
#pragma once

#include <sqlite3.h>

namespace jobdb {

// Creates the GeoPackage tables, the layers and the plain tables, and the one unnamed job.
void CreateSchema(sqlite3* db);
// True when db holds a job database of this layout.
bool IsJobDatabase(sqlite3* db);

}  // namespace jobdb
