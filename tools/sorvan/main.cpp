// sorvan: command-line host of the LandXML converter.
#include <cstdio>
#include <cstring>

namespace {

void PrintHelp() {
  std::puts(
      "Usage: sorvan convert INPUT JOB [--mode 1|2] [--job-name NAME] [--quiet]\n"
      "       sorvan summary JOB [--json]\n"
      "       sorvan dump JOB\n"
      "Imports LandXML points, plan features, parcels and TIN surfaces into a job\n"
      "database.\n"
      "  --help       show this text\n"
      "  --version    show the version");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("sorvan %s\n", GEO_VERSION);
      return 0;
    }
  }
  std::fprintf(stderr, "sorvan: conversion is not available in this build\n");
  return 2;
}
