// Numbered sequential files: line endings, end of file, positions, records, the conflicts of
// "file already open", exclusive creation and deletion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vb/files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder and removes it afterwards. Write creates input byte for
// byte, and ReadAll sends a file through Open, Eof, LineInput and Close.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vbfiles-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so dir can be set only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // Handles are reached by number through free functions, not owned by the fixture. One left
    // open by a failed assertion would carry over into the next test, and its file would still be
    // open during the removal below.
    vb::CloseAll();
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string p = (dir / name).string();
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the content is written before a test opens the path.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::vector<std::string> ReadAll(const std::string& path) {
    const int h = vb::FreeFile();
    vb::Open(path, vb::FileMode::Input, h);
    std::vector<std::string> lines;
    while (!vb::Eof(h)) lines.emplace_back(vb::LineInput(h));
    vb::Close(h);
    return lines;
  }
  static int Number(const std::function<void()>& f) {
    try {
      f();
    } catch (const vb::Error& e) {
      return e.number();
    }
    return 0;
  }
  fs::path dir;
};

TEST_F(Files, LinesEndAtCrCrLfOrLf) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadAll(Write("a", "a\r\nb\rc\nd")), (V{"a", "b", "c", "d"}));
  // Two terminators in a row give an empty line, but the terminator at the very end starts no
  // further line.
  EXPECT_EQ(ReadAll(Write("b", "a\r\n\r\nb\r\n")), (V{"a", "", "b"}));
  // Only CR followed by LF is a pair. Here LF ends "a", the CR then ends an empty line, and "b"
  // follows.
  EXPECT_EQ(ReadAll(Write("c", "a\n\rb")), (V{"a", "", "b"}));
  EXPECT_EQ(ReadAll(Write("d", "")), V{});
}

TEST_F(Files, CrLfSplitAcrossTheReadBufferIsOneTerminator) {
  std::string big(1 << 20, 'x');
  big[(1 << 20) - 1] = '\r';  // the CR is the last byte of the first read, its LF the next
  big += "\nnext\r\n";
  const auto lines = ReadAll(Write("big", big));
  // If the LF that opens the second read counted as a terminator of its own, an empty line would
  // appear and the size would be 3.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), (1u << 20) - 1);
  EXPECT_EQ(lines[1], "next");
}

TEST_F(Files, PositionLengthAndReadingPastTheEnd) {
  const std::string p = Write("p", "ab\r\ncd\r\n");
  const int h = vb::FreeFile();
  vb::Open(p, vb::FileMode::Input, h);
  EXPECT_EQ(vb::Length(h), 8);
  EXPECT_EQ(vb::LineInput(h), "ab");
  // Position counts the bytes consumed, terminator included: two letters plus CR and LF make 4.
  EXPECT_EQ(vb::Position(h), 4);
  EXPECT_FALSE(vb::Eof(h));
  EXPECT_EQ(vb::LineInput(h), "cd");
  EXPECT_TRUE(vb::Eof(h));
  EXPECT_EQ(Number([&] { vb::LineInput(h); }), vb::errInputPastEndOfFile);
  vb::Close(h);
  EXPECT_EQ(Number([&] { vb::LineInput(h); }), vb::errBadFileNumber);
}

TEST_F(Files, WriteAndInputRecordsRoundTrip) {
  const std::string p = (dir / "rec").string();
  int h = vb::FreeFile();
  vb::Open(p, vb::FileMode::Output, h);
  vb::PrintLine(h, "3");
  // The fields mix numbers and strings, with a comma and a quote inside one string, so both the
  // separators and the quoting are put to use.
  vb::WriteFields(h, {1.1f, -2.5e-7f, "a, \"b", std::int32_t{-42}, 123456789.0f, ""});
  vb::Close(h);
  h = vb::FreeFile();
  vb::Open(p, vb::FileMode::Append, h);
  vb::WriteFields(h, {"x"});
  vb::Close(h);
  h = vb::FreeFile();
  vb::Open(p, vb::FileMode::Input, h);
  EXPECT_EQ(vb::LineInput(h), "3");
  vb::FieldList f;
  vb::InputFields(h, f);
  ASSERT_EQ(f.count, 6u);
  // Val gives a double, and the double nearest 1.1 is not equal to 1.1f. Narrowing to float first
  // compares the values as they were written.
  EXPECT_EQ(static_cast<float>(vb::Val(f[0])), 1.1f);
  EXPECT_EQ(static_cast<float>(vb::Val(f[1])), -2.5e-7f);
  EXPECT_EQ(f[2], "a, ");  // a quote inside a string ends it (the writers never put one there)
  // Index 4 still holds its number, so what followed the inner quote in field 2 was dropped up to
  // the next comma and did not become a field.
  EXPECT_EQ(static_cast<float>(vb::Val(f[4])), 123456789.0f);
  vb::InputFields(h, f);
  EXPECT_EQ(f[0], "x");
  vb::Close(h);
  vb::FieldList g;
  // Quotes protect the comma, blanks around an unquoted field are dropped, and the comma at the
  // end opens a fourth, empty field.
  vb::SplitFields("\"a,b\", 2 ,\"\",", g);
  ASSERT_EQ(g.count, 4u);
  EXPECT_EQ(g[0], "a,b");
  EXPECT_EQ(g[1], "2");
  EXPECT_EQ(g[2], "");
  EXPECT_EQ(g[3], "");
}

TEST_F(Files, SameFileInConflictingModesIsAlreadyOpen) {
  const std::string p = Write("f", "x\r\n");
  const std::string link = (dir / "link").string();
  ASSERT_EQ(::symlink(p.c_str(), link.c_str()), 0);
  const std::string hard = (dir / "hard").string();
  ASSERT_EQ(::link(p.c_str(), hard.c_str()), 0);
  const int in = vb::FreeFile();
  vb::Open(p, vb::FileMode::Input, in);
  const int second = vb::FreeFile();
  vb::Open(link, vb::FileMode::Input, second);  // two readers are fine
  vb::Close(second);
  // A hard link has a path of its own that does not lead back to p, so comparing paths, even
  // resolved ones, would miss it. The conflict has to be found by the identity of the file.
  for (const std::string& name : {p, link, hard}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Number([&] { vb::Open(name, vb::FileMode::Output, vb::FreeFile()); }), vb::errFileAlreadyOpen);
    EXPECT_EQ(Number([&] { vb::Open(name, vb::FileMode::Append, vb::FreeFile()); }), vb::errFileAlreadyOpen);
  }
  vb::Close(in);
  const int out = vb::FreeFile();
  vb::Open(p, vb::FileMode::Append, out);
  EXPECT_EQ(Number([&] { vb::Open(hard, vb::FileMode::Input, vb::FreeFile()); }), vb::errFileAlreadyOpen);
  EXPECT_EQ(Number([&] { vb::Open(p, vb::FileMode::Input, out); }), vb::errFileAlreadyOpen);  // number in use
  vb::Close(out);
  // The refused Output opens must fail before they truncate: the single line is still there.
  EXPECT_EQ(ReadAll(p).size(), 1u);
}

TEST_F(Files, ExclusiveCreationAndDeletion) {
  const std::string p = Write("e", "keep");
  const std::string link = (dir / "l").string();
  // The link's target does not exist. Exclusive creation must refuse the link itself, since
  // following it would create the target.
  ASSERT_EQ(::symlink((dir / "target").c_str(), link.c_str()), 0);
  vb::OpenOptions excl{true};
  EXPECT_EQ(Number([&] { vb::Open(p, vb::FileMode::Output, vb::FreeFile(), excl); }), vb::errFileAlreadyExists);
  EXPECT_EQ(Number([&] { vb::Open(link, vb::FileMode::Output, vb::FreeFile(), excl); }), vb::errFileAlreadyExists);
  EXPECT_FALSE(fs::exists(dir / "target"));
  const std::string n = (dir / "new").string();
  const int h = vb::FreeFile();
  vb::Open(n, vb::FileMode::Output, h, excl);
  vb::Close(h);
  struct stat st {};
  ASSERT_EQ(::stat(n.c_str(), &st), 0);
  // Only the owner may read and write a file created exclusively.
  EXPECT_EQ(st.st_mode & 0777u, 0600u);
  // A missing folder and a missing file are separate errors: the first stops even an Output open,
  // the second concerns Input on a name that is absent from an existing folder.
  EXPECT_EQ(Number([&] { vb::Open((dir / "no" / "x").string(), vb::FileMode::Output, vb::FreeFile()); }),
            vb::errPathNotFound);
  EXPECT_EQ(Number([&] { vb::Open((dir / "missing").string(), vb::FileMode::Input, vb::FreeFile()); }),
            vb::errFileNotFound);
  vb::Kill(n);
  EXPECT_FALSE(fs::exists(n));
  EXPECT_EQ(Number([&] { vb::Kill(n); }), vb::errFileNotFound);
}

}  // namespace
