// The library's one export (see SorvanConverter.h).
#include <cstdio>

#include "converter/LandXmlConverter.h"
#include "converter/SorvanConverter.h"

extern "C" SORVAN_EXPORT std::int32_t SORVAN_STDCALL ConvertLandXmlToOrvex(win32::HWND hostWindow,
                                                             std::int32_t mode,
                                                             const char* fileName,
                                                             ODM::DbDatabaseC* database,
                                                             const wchar_t* jobName) {
  try {
    sorvan::LandXmlConverterC converter;
    converter.Init(hostWindow, database, jobName, mode);
    return converter.Run(fileName) ? 0 : -1;
  } catch (...) {
    // Run reports everything it meets; this only guards construction (out of memory).
    std::fputs("ERROR conversion could not start\n", stderr);
    std::fflush(stderr);
    return -1;
  }
}
