// Metafiles, window contexts and device capabilities, with the names and argument orders of the
// Windows graphics interface.
//
// Two recorders sit behind the device-context seam (surface.h): the enhanced-metafile recorder
// (CreateEnhMetaFileA) and the Windows-metafile recorder (CreateMetaFileA). Each sees every
// drawing call, object selection and deletion of the contexts drawing on it and writes the
// records of the published formats: an object is written (create record) the first time it is
// selected into the metafile, under the lowest free index of the metafile's object table, and
// its index is freed when the object is deleted. Files are streamed as they are recorded; the
// header (sizes, counts, bounds) is written again at the close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {

using HENHMETAFILE = std::int32_t;
using HMETAFILE = HGDIOBJ;
using UINT = std::uint32_t;
using BYTE = std::uint8_t;

// GetDeviceCaps indices.
enum : int { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90 };

// The display as the contexts of windows report it: 96 pixels per inch, so that a size in
// pixels and in millimetres agree exactly (1920 x 1440 pixels = 508 x 381 mm).
inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1440;
inline constexpr int kScreenDpi = 96;

// Capability INDEX of the device DC draws on (0 for a bad handle or an unknown index).
int GetDeviceCaps(HDC dc, int index);

// A context drawing on WINDOW (as a picture box registered it; the display for 0 or an unknown
// window). Give it back with ReleaseDC.
HDC GetDC(std::int32_t window);
// Windows register the surface their contexts draw on (picture boxes do).
class Surface;
void RegisterWindowSurface(std::int32_t window, std::weak_ptr<Surface> surface);
void UnregisterWindowSurface(std::int32_t window);

// Records an enhanced metafile into FILENAME (into memory when null). REFERENCE (0: the display)
// gives the reference device's size and resolution; FRAME is the picture's rectangle in 0.01 mm
// (null: the bounds of what is drawn); DESCRIPTION is the application name, a NUL, the picture
// name and two NULs (null for none). 0 when the file cannot be created.
HDC CreateEnhMetaFileA(HDC reference, const char* fileName, const RECT* frame,
                       const char* description);
// Finishes the metafile of DC (the file is complete on disk when it returns) and returns its
// handle; 0 when DC is no enhanced-metafile context or the file could not be written. The
// context is gone afterwards either way.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// Copies the metafile's bytes into BUFFER (when not null and SIZE suffices); returns the
// metafile's size in bytes (0 for a bad handle).
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer);
// The bytes of a metafile (empty for a bad handle).
std::vector<BYTE> EnhMetaFileBytes(HENHMETAFILE metafile);
// A metafile in memory made of BYTES (the clipboard's readers, tests); 0 when they do not start
// with an enhanced-metafile header.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes);
// Number of enhanced-metafile handles not yet deleted (a leak detector for tests).
int LiveEnhMetaFileCount();

// Records a Windows metafile into FILENAME (into memory when null); 0 when the file cannot be
// created. CloseMetaFile (gdi.h) finishes it (the file is complete on disk when it returns) and
// returns its handle, which DeleteMetaFile frees; a file that could not be written completely
// gives 0.
HDC CreateMetaFileA(const char* fileName);

}  // namespace gdi
