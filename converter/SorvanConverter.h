// SorvanConverter: the library's one export. Reads one LandXML file into a job database.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

namespace ODM {
class DbDatabaseC;
}

#if defined(_WIN32) && !defined(_WIN64)
#define SORVAN_STDCALL __stdcall
#else
#define SORVAN_STDCALL
#endif

// The library exports only what carries SORVAN_EXPORT (its code is built with hidden
// visibility).
#if defined(_WIN32)
#if defined(SORVAN_BUILDING)
#define SORVAN_EXPORT __declspec(dllexport)
#else
#define SORVAN_EXPORT __declspec(dllimport)
#endif
#else
#define SORVAN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// hostWindow: parent of the progress dialog (0: none). mode: 1 TIN surfaces, 2 points and line
// work, other values convert nothing. fileName: the LandXML file. database: an open job
// database of the host, or null for the scratch database "TestDB". jobName: name for a job
// that has none (null or empty: "JobTest"). Returns 0 when the run completed, -1 when it
// stopped on an error (reported on standard error and in a message box).
SORVAN_EXPORT std::int32_t SORVAN_STDCALL ConvertLandXmlToOrvex(win32::HWND hostWindow, std::int32_t mode,
                                                  const char* fileName, ODM::DbDatabaseC* database,
                                                  const wchar_t* jobName);
}
