// The metafile recorders: the byte layout of the enhanced and Windows metafiles they write, the
// object table they keep, window contexts and device capabilities.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"

namespace {

using namespace gdi;
namespace fs = std::filesystem;

// A file that can't be opened gives an empty vector and no error, so check the size before
// indexing into the result.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Joins four bytes, lowest first, so the result doesn't depend on the host's byte order. The top
// byte is cast before the shift because it would otherwise be a signed int shifted into its sign
// bit. There is no bounds check: at + 3 must lie inside the buffer.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// One record found by a walk. The unit of size depends on the walker: EmfRecords stores bytes,
// WmfRecords stores 16-bit words, so sums over WMF records have to be doubled.
struct Record {
  std::uint32_t type;
  std::size_t offset;
  std::uint32_t size;
};

// Walks the records of an enhanced metafile by their sizes.
std::vector<Record> EmfRecords(const std::vector<std::uint8_t>& b) {
  std::vector<Record> out;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = U32(b, at + 4);
    // A size of 0 would keep the loop at the same place for ever, and one past the end would lead
    // later field reads out of the buffer. Stopping early isn't silent: the tests that add up the
    // record sizes then fall short of the file size.
    if (size < 8 || size % 4 != 0 || at + size > b.size()) break;
    out.push_back({U32(b, at), at, size});
    at += size;
  }
  return out;
}

// Walks the records of a Windows metafile after its 18-byte header (sizes in words).
std::vector<Record> WmfRecords(const std::vector<std::uint8_t>& b, std::size_t start) {
  std::vector<Record> out;
  std::size_t at = start + 18;
  while (at + 6 <= b.size()) {
    const std::uint32_t words = U32(b, at);
    // Three words are the smallest record: a 4-byte size and a 2-byte function number, with no
    // parameters. The end-of-file record has just this size.
    if (words < 3 || at + 2 * words > b.size()) break;
    out.push_back({U16(b, at + 4), at, words});
    at += 2 * words;
  }
  return out;
}

// A fresh folder for one test, removed with all it holds when the object goes out of scope, also
// when an ASSERT leaves the test early.
class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and is read back after the call.
    std::string pattern = (fs::temp_directory_path() / "gdi-metafile-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  ~Scratch() { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

constexpr char kDescription[] = "Pictor OCX\0Metafile\0";  // with the literal's NUL: two at the end

// Draws one of each figure the viewer's primitives make, the way they make them.
void DrawSample(HDC dc) {
  HPEN pen = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 200, 120);
  Ellipse(dc, 20, 20, 80, 80);
  Arc(dc, 100, 20, 160, 80, 160, 50, 100, 50);
  // The earlier pen is selected back before the new one is deleted, since GDI doesn't allow
  // deleting an object that is still selected in a context. The brush and the font below follow
  // the same order.
  SelectObject(dc, old);
  DeleteObject(pen);
  const POINT solid[4] = {{30, 150}, {90, 150}, {90, 190}, {30, 190}};
  Polygon(dc, solid, 4);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  old = SelectObject(dc, brush);
  // The region repeats the polygon's corners, so the recorders get the same shape twice: once as
  // an outline by Polygon and once as a fill by FillRgn. The Windows metafile test counts on both.
  HRGN region = CreatePolygonRgn(solid, 4, ALTERNATE);
  FillRgn(dc, region, brush);
  DeleteObject(region);
  SelectObject(dc, old);
  DeleteObject(brush);
  SetPixel(dc, 5, 5, RGB(0, 128, 0));
  // The third argument is the escapement in tenths of a degree, so 450 slants the text by 45
  // degrees. The positive height of 20 asks for a cell height; the enhanced metafile test expects
  // it recorded as a negative em height.
  HFONT font = CreateFontA(20, 0, 450, 0, 100, 0, 0, 0, 0, 6, 0, 2, 0, "Arial");
  old = SelectObject(dc, font);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  SetTextColor(dc, RGB(0, 0, 0));
  // Six bytes in the ANSI code page: C, a, f, é (E9), a space and 1. The space also ends the hex
  // escape, which would otherwise swallow a following digit.
  TextOutA(dc, 120, 180, "Caf\xE9 1", 6);
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST(EnhMetaFile, HeaderCountsFrameAndDescriptionMatchTheFile) {
  Scratch scratch;
  const std::string path = scratch.Path("a.emf");
  // The frame is worked out as 256 * 2540 / 96 = 6773.3, cut to 6773, and 192 * 2540 / 96 = 5080.
  const RECT frame{0, 0, 6773, 5080};  // 256 x 192 pixels at 96 per inch, in 0.01 mm
  // Taken as a baseline, so that contexts left open by something else in the process don't upset
  // the comparison after the close.
  const int dcs = LiveDCCount();
  HDC dc = CreateEnhMetaFileA(0, path.c_str(), &frame, kDescription);
  ASSERT_NE(dc, 0);
  DrawSample(dc);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  ASSERT_NE(emf, 0);
  EXPECT_EQ(LiveDCCount(), dcs);

  const auto b = ReadAll(path);
  // 108 bytes is the length of the header record with both of its extensions. The fixed offsets
  // read below, up to 80, lie within it.
  ASSERT_GE(b.size(), 108u);
  EXPECT_EQ(U32(b, 0), 1u);                            // EMR_HEADER
  EXPECT_EQ(std::memcmp(&b[40], " EMF", 4), 0);        // signature
  EXPECT_EQ(U32(b, 48), b.size());                     // nBytes
  const auto records = EmfRecords(b);
  EXPECT_EQ(U32(b, 52), records.size());               // nRecords
  std::size_t walked = 0;
  for (const Record& r : records) walked += r.size;
  EXPECT_EQ(walked, b.size());
  EXPECT_EQ(records.back().type, 14u);                 // EOF last
  EXPECT_EQ(I32(b, 24), 0);                            // frame
  EXPECT_EQ(I32(b, 28), 0);
  EXPECT_EQ(I32(b, 32), 6773);
  EXPECT_EQ(I32(b, 36), 5080);
  // Description: "Pictor OCX" NUL "Metafile" NUL NUL in UTF-16.
  const std::uint32_t nDesc = U32(b, 60), offDesc = U32(b, 64);
  // 10 characters, a NUL, 8 characters and two NULs make 21. The count is in UTF-16 units, not
  // bytes, and includes the terminators.
  ASSERT_EQ(nDesc, 21u);
  std::u16string desc;
  for (std::uint32_t i = 0; i < nDesc; ++i) desc.push_back(static_cast<char16_t>(U16(b, offDesc + 2 * i)));
  EXPECT_EQ(desc, std::u16string(u"Pictor OCX\0Metafile\0\0", 21));
  // Reference device: the display, non-zero.
  EXPECT_EQ(I32(b, 72), kScreenWidth);
  EXPECT_EQ(I32(b, 80), 508);
  // Handle count = highest object index + 1; every create has a matching delete.
  std::map<std::uint32_t, int> live;
  std::uint32_t highest = 0;
  bool sawFont = false, sawText = false, sawRegion = false;
  for (const Record& r : records) {
    if (r.type == 38 || r.type == 39 || r.type == 82) {
      const std::uint32_t index = U32(b, r.offset + 8);
      EXPECT_EQ(live[index], 0) << "index " << index << " created twice";
      live[index] = 1;
      highest = std::max(highest, index);
    }
    if (r.type == 40) live[U32(b, r.offset + 8)] = 0;
    if (r.type == 82) {
      sawFont = true;
      // 8 bytes of record header, 4 of object index and 320 of font data. The height is therefore
      // at offset 12 and the escapement at 20, after the width.
      EXPECT_EQ(r.size, 332u);
      EXPECT_LT(I32(b, r.offset + 12), 0) << "font height is the negative em size";
      EXPECT_EQ(I32(b, r.offset + 20), 450);  // escapement
    }
    if (r.type == 84) {
      sawText = true;
      // Both the string's offset (at 48) and that of the widths (at 72) count from the start of
      // the record, not of the file, so r.offset is added each time. The fourth character is 6
      // bytes into the string.
      const std::uint32_t n = U32(b, r.offset + 44), offDx = U32(b, r.offset + 72);
      EXPECT_EQ(n, 6u);
      ASSERT_NE(offDx, 0u) << "character widths present";
      EXPECT_EQ(U16(b, r.offset + U32(b, r.offset + 48) + 6), 0xE9);  // é in UTF-16
      for (std::uint32_t i = 0; i < n; ++i) EXPECT_GT(I32(b, r.offset + offDx + 4 * i), 0);
    }
    if (r.type == 71) {
      sawRegion = true;
      EXPECT_GE(U32(b, r.offset + 40), 1u);  // at least one rectangle
    }
  }
  for (const auto& [index, alive] : live) EXPECT_EQ(alive, 0) << "object " << index << " not deleted";
  // Index 0 stands for the metafile itself and isn't given to an object, so the header's count is
  // one more than the highest index used.
  EXPECT_EQ(U16(b, 56), highest + 1);
  EXPECT_TRUE(sawFont && sawText && sawRegion);
  // Bounds: the whole picture once anything is drawn (readers place the picture by them).
  EXPECT_EQ(I32(b, 8), 0);
  EXPECT_EQ(I32(b, 12), 0);
  // Bounds include their last pixel: 256 pixels across run from 0 to 255 and 192 down from 0 to
  // 191. They follow the frame, not the figures, which end further in.
  EXPECT_EQ(I32(b, 16), 255);
  EXPECT_EQ(I32(b, 20), 191);
  // Every line starts with its own MOVETOEX; the region fill is also a filled path.
  int moves = 0, lines = 0, fillPaths = 0;
  for (const Record& r : records) {
    moves += r.type == 27;
    lines += r.type == 54;
    fillPaths += r.type == 62;
  }
  EXPECT_EQ(moves, lines);
  EXPECT_EQ(fillPaths, 1);
  EXPECT_EQ(DeleteEnhMetaFile(emf), 1);
  // The first delete ends the handle, so a second one reports failure instead of freeing again.
  EXPECT_EQ(DeleteEnhMetaFile(emf), 0);
}

TEST(EnhMetaFile, MemoryMetafileHoldsTheSameRecordsAndIsFreedOnce) {
  const int before = LiveEnhMetaFileCount();
  const RECT frame{0, 0, 2646, 2646};
  HDC dc = CreateEnhMetaFileA(0, nullptr, &frame, kDescription);
  ASSERT_NE(dc, 0);
  DrawSample(dc);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  ASSERT_NE(emf, 0);
  EXPECT_EQ(LiveEnhMetaFileCount(), before + 1);
  // Called with no buffer it answers the size needed; the second call then fills a vector of
  // exactly that size.
  const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
  std::vector<std::uint8_t> b(size);
  EXPECT_EQ(GetEnhMetaFileBits(emf, size, b.data()), size);
  EXPECT_EQ(U32(b, 48), size);
  EXPECT_EQ(U32(b, 52), EmfRecords(b).size());
  HENHMETAFILE copy = SetEnhMetaFileBits(size, b.data());
  EXPECT_EQ(EnhMetaFileBytes(copy), b);
  DeleteEnhMetaFile(copy);
  DeleteEnhMetaFile(emf);
  EXPECT_EQ(LiveEnhMetaFileCount(), before);
}

TEST(EnhMetaFile, UnicodeTextKeepsCharactersTheCodePageLacksWithTheirWidths) {
  const RECT frame{0, 0, 2646, 2646};
  HDC dc = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  HFONT font = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  const char16_t text[] = u"\u03A9=\u20AC";  // Omega (not in Windows-1252), =, euro (in it)
  TextOutW(dc, 10, 30, text, 3);
  SelectObject(dc, old);
  DeleteObject(font);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  // The bytes are held in a vector of their own, so the metafile can be deleted before its records
  // are walked.
  const std::vector<std::uint8_t> b = EnhMetaFileBytes(emf);
  DeleteEnhMetaFile(emf);
  bool seen = false;
  for (const Record& r : EmfRecords(b)) {
    if (r.type != 84) continue;
    seen = true;
    const std::uint32_t off = U32(b, r.offset + 48), offDx = U32(b, r.offset + 72);
    ASSERT_EQ(U32(b, r.offset + 44), 3u);
    EXPECT_EQ(U16(b, r.offset + off), 0x03A9);
    EXPECT_EQ(U16(b, r.offset + off + 4), 0x20AC);
    // A width of 0 would make a reader draw the next character on top of this one. Omega is the
    // likeliest to lack a width, as the code page has no entry for it.
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_GT(I32(b, r.offset + offDx + 4 * i), 0) << i;
  }
  EXPECT_TRUE(seen);
}

TEST(EnhMetaFile, EmptyPictureHasEmptyBoundsAndStillAFrame) {
  Scratch scratch;
  const RECT frame{0, 0, 1000, 500};
  HDC dc = CreateEnhMetaFileA(0, scratch.Path("e.emf").c_str(), &frame, nullptr);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  ASSERT_NE(emf, 0);
  const auto b = ReadAll(scratch.Path("e.emf"));
  EXPECT_EQ(I32(b, 8), 0);
  EXPECT_EQ(I32(b, 16), -1);  // right < left: nothing drawn
  EXPECT_EQ(I32(b, 32), 1000);
  EXPECT_EQ(U32(b, 52), 3u);  // header, SETBKMODE, EOF
  DeleteEnhMetaFile(emf);
}

TEST(EnhMetaFile, UnwritablePathGivesNoContext) {
  const RECT frame{0, 0, 100, 100};
  EXPECT_EQ(CreateEnhMetaFileA(0, "/nonexistent-folder/x.emf", &frame, nullptr), 0);
  EXPECT_EQ(CloseEnhMetaFile(0), 0);
}

TEST(WindowsMetaFile, HeaderSizesObjectCountAndRecordsMatchTheFile) {
  Scratch scratch;
  const std::string path = scratch.Path("a.wmf");
  HDC dc = CreateMetaFileA(path.c_str());
  ASSERT_NE(dc, 0);
  DrawSample(dc);
  // A pass ends by closing the metafile; the handle it gives is deleted at once.
  const HGDIOBJ mf = CloseMetaFile(dc);
  ASSERT_NE(mf, 0);
  EXPECT_EQ(DeleteMetaFile(mf), 1);
  const auto b = ReadAll(path);
  // The smallest valid file: an 18-byte header and the 6-byte end record.
  ASSERT_GE(b.size(), 24u);
  EXPECT_EQ(U16(b, 0), 1);       // the type readers expect, on disk too
  EXPECT_EQ(U16(b, 2), 9);       // header words
  EXPECT_EQ(U16(b, 4), 0x0300);  // version
  // The header gives both the file size and the largest record (offset 12) in words. The file size
  // is doubled to compare it with bytes; the record sizes from WmfRecords are words already.
  EXPECT_EQ(U32(b, 6) * 2, b.size());
  const auto records = WmfRecords(b, 0);
  std::uint32_t largest = 0, walked = 18;
  std::map<std::uint16_t, int> seen;
  for (const Record& r : records) {
    largest = std::max(largest, r.size);
    walked += 2 * r.size;
    ++seen[static_cast<std::uint16_t>(r.type)];
  }
  EXPECT_EQ(walked, b.size());
  EXPECT_EQ(U32(b, 12), largest);
  EXPECT_EQ(records.back().type, 0u);  // META_EOF
  EXPECT_EQ(records.back().size, 3u);
  EXPECT_GT(U16(b, 10), 0);            // objects
  EXPECT_EQ(seen[0x0324], 2) << "the solid's outline and the region fill once more as a polygon";
  // Function numbers of the records DrawSample must leave: creating, selecting and deleting
  // objects, moves and lines, the ellipse and arc, polygon, region and its fill, the pixel and the
  // text.
  for (int f : {0x02FA, 0x02FC, 0x02FB, 0x012D, 0x01F0, 0x0213, 0x0214, 0x0418, 0x0817,
                          0x0324, 0x06FF, 0x0228, 0x041F, 0x0A32})
    EXPECT_GT(seen[static_cast<std::uint16_t>(f)], 0) << std::hex << f;
}

TEST(WindowsMetaFile, FarCoordinatesAreClippedToSixteenBits) {
  Scratch scratch;
  const std::string path = scratch.Path("far.wmf");
  HDC dc = CreateMetaFileA(path.c_str());
  MoveToEx(dc, -100000, 50, nullptr);
  LineTo(dc, 100000, 50);  // crosses the range: kept, clipped
  MoveToEx(dc, 40000, 0, nullptr);
  LineTo(dc, 50000, 10);   // wholly outside: left out
  DeleteMetaFile(CloseMetaFile(dc));
  const auto b = ReadAll(path);
  int lines = 0;
  for (const Record& r : WmfRecords(b, 0)) {
    if (r.type == 0x0213) {
      ++lines;
      // A line record stores y before x, so after the 6-byte head y is at 6 and x at 8. The end at
      // 100000 is cut to 32767, the largest signed 16-bit value, while y stays 50 as the line is
      // level.
      EXPECT_EQ(static_cast<std::int16_t>(U16(b, r.offset + 8)), 32767);
    }
  }
  EXPECT_EQ(lines, 1);
}

TEST(WindowContext, GetDcAnswersTheDisplayAndReleaseDcEndsIt) {
  const int dcs = LiveDCCount();
  HDC dc = GetDC(0);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kScreenWidth);
  // Millimetres and pixels must agree at 96 per inch. For example, 508 mm and 1920 pixels both
  // give 48768.
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE) * 96, kScreenWidth * 254 / 10);
  EXPECT_EQ(ReleaseDC(0, dc), 1);
  EXPECT_EQ(LiveDCCount(), dcs);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
}

}  // namespace
