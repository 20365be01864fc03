// Converts a LandXML file into a job database through SorvanConverter's export, as a host
// does: open (or create) the job database, call ConvertLandXmlToOrvex, close the database.
//
//   convert INPUT.xml JOB.gpkg [MODE]     MODE 2 (default): points and line work, 1: surfaces
#include <cstdio>
#include <cstdlib>

#include "converter/SorvanConverter.h"
#include "converter/jobdb/DataBaseZeno_007.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: convert INPUT.xml JOB.gpkg [MODE]\n");
    return 2;
  }
  const int mode = argc == 4 ? std::atoi(argv[3]) : 2;
  try {
    ODM::DbDatabaseC database;
    database.Open(argv[2], ODM::kOpenReadWriteCreate);
    // No host window (0): the progress dialog has no owner.
    const int result = ConvertLandXmlToOrvex(0, mode, argv[1], &database, L"Example job");
    database.Close();
    std::printf("%s -> %s: %s\n", argv[1], argv[2], result == 0 ? "converted" : "stopped on an error");
    return result == 0 ? 0 : 1;
  } catch (const ODM::DbErrorC& e) {
    std::fprintf(stderr, "convert: %s: %s\n", argv[2], e.GetErrorString());
    return 1;
  }
}
