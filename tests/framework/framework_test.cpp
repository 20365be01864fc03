// The framework stand-in: bounds-checked object arrays, string operations, the line archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/framework/framework.h"

namespace {

class Thing : public CObject {
  DECLARE_DYNAMIC(Thing)
};
// Links the class record of Thing to that of CObject. IsKindOf climbs this chain from an object's
// own class towards the base, so a Thing is a CObject, but a CObArray is no Thing.
IMPLEMENT_DYNAMIC(Thing, CObject)

std::string TempPath(const char* name) { return ::testing::TempDir() + "framework_" + name; }

TEST(ObjectTest, RuntimeClassChain) {
  Thing t;
  EXPECT_STREQ(t.GetRuntimeClass()->m_lpszClassName, "Thing");
  EXPECT_TRUE(t.IsKindOf(RUNTIME_CLASS(CObject)));
  CObArray a;
  EXPECT_FALSE(a.IsKindOf(RUNTIME_CLASS(Thing)));
}

TEST(ObArrayTest, IndexOutsideRaisesInvalidArgument) {
  CTypedPtrArray<CObArray, Thing*> list;
  // The objects live on the stack, so the array may only hold their addresses and must never
  // delete them, not even in RemoveAll.
  Thing a, b;
  list.SetAtGrow(0, &a);  // append by index = count
  list.SetAtGrow(list.GetSize(), &b);
  EXPECT_EQ(list.GetSize(), 2);
  EXPECT_EQ(list[1], &b);
  // With two elements the valid indexes are 0 and 1, so 2 tests the first one past the end.
  for (int bad : {-1, 2, 100}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(list.GetAt(bad), CInvalidArgException);
    EXPECT_THROW(list.SetAt(bad, &a), CInvalidArgException);
  }
  // Index 1 is valid, but 1 + 2 = 3 passes the end. Nothing may be removed before the throw, since
  // the insert below brings the size to exactly 3.
  EXPECT_THROW(list.RemoveAt(1, 2), CInvalidArgException);
  list.InsertAt(0, &b);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list.GetSize(), 3);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_THROW(list.GetAt(0), CInvalidArgException);
}

TEST(CStringTest, TokenizeSkipsEmptyTokens) {
  const CString s("  12.5  x\tLine7 ");
  int pos = 0;
  std::vector<std::string> tokens;
  // Tokenize moves pos past each token and sets it to -1 when none is left, so the test comes
  // after the call and before the token is stored. Only the blank separates here, which keeps the
  // tab inside a token.
  for (CString t = s.Tokenize(" ", pos); pos != -1; t = s.Tokenize(" ", pos)) tokens.push_back(t.GetString());
  EXPECT_EQ(tokens, (std::vector<std::string>{"12.5", "x\tLine7"}));
  // The identifier rule of the outline records: first run of characters outside a set.
  pos = 0;
  // The argument is a set of characters, not a prefix: L, i, n and e are skipped one by one until
  // 1 starts the token. An identifier that itself began with one of them would lose it, so
  // "Linee5" would give "5".
  EXPECT_EQ(CString("Line12").Tokenize("Line", pos), "12");
  pos = 0;
  EXPECT_EQ(CString("HoleJ2").Tokenize("Hole", pos), "J2");
  pos = 0;
  EXPECT_TRUE(CString("Line").Tokenize("Line", pos).IsEmpty());
  EXPECT_EQ(pos, -1);
}

TEST(CStringTest, FindCompareFormat) {
  CString s("xBORDERy");
  EXPECT_EQ(s.Find("BORDER"), 1);
  EXPECT_EQ(s.Find("border"), -1);
  // The search starts at 3, but the index returned still counts from the start of the string.
  EXPECT_EQ(s.Find('y', 3), 7);
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  CString f;
  f.Format(" %.3lf %ld", 1.23456, 42L);
  EXPECT_EQ(f, " 1.235 42");
  std::string big(1000, 'q');
  f.Format("%s!", big.c_str());
  // 1000 letters and the exclamation mark: the result must not be cut to a fixed buffer size.
  EXPECT_EQ(f.GetLength(), 1001);
  EXPECT_EQ(CString("abcdef").Mid(2, 3), "cde");
  EXPECT_EQ(CString("abcdef").Right(2), "ef");
  EXPECT_THROW(CString("ab").GetAt(2), CInvalidArgException);
}

TEST(ArchiveTest, LinesEndAtLfAndDropOneCr) {
  const std::string path = TempPath("lines.txt");
  // Lines longer than the 4096-byte buffer, CR LF endings, a lone CR kept, no final LF.
  const std::string longLine(10000, 'a');
  {
    // Binary mode keeps the line ends as written. The block closes the file, so all its bytes are
    // on disk before CFile opens it.
    std::ofstream out(path, std::ios::binary);
    out << "one\r\n" << longLine << "\n" << "two\rthree\n\n" << "last";
  }
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  CArchive ar(&file, CArchive::load);
  CString line;
  std::vector<std::string> lines;
  while (ar.ReadString(line)) lines.push_back(line.GetString());
  // The empty string in the middle shows that an empty line is still a successful read. Only the
  // return value marks the end.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", longLine, "two\rthree", "", "last"}));
}

TEST(ArchiveTest, WriteThroughBufferAndAppend) {
  const std::string path = TempPath("write.txt");
  // A file left by an earlier run would let the open without modeCreate succeed.
  std::remove(path.c_str());
  CFile missing;
  EXPECT_FALSE(missing.Open(path.c_str(), CFile::modeWrite));  // no modeCreate: must exist
  {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    // 33000 bytes in all, so the 4096-byte buffer must be emptied several times on the way.
    for (int i = 0; i < 3000; ++i) ar.WriteString("0123456789\n");
    ar.Close();
  }
  {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeWrite));
    // Opening for writing starts at the beginning, so without this the four bytes would overwrite
    // the first line.
    file.SeekToEnd();
    // There is no Close here: the archive is destroyed before the file it writes to, because
    // locals go in reverse order, and must flush its buffer then.
    CArchive ar(&file, CArchive::store);
    ar.WriteString("end\n");
  }
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.size(), 3000u * 11u + 4u);
  EXPECT_EQ(all.substr(all.size() - 4), "end\n");
}

TEST(FileTest, OpenFailureReportsCause) {
  CFile file;
  // Starts with no cause, so the value checked below must come from Open.
  CFileException error(CFileException::none, 0, "");
  EXPECT_FALSE(file.Open("/nonexistent-dir/x.txt", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  // On Linux a plain open of a folder for reading succeeds, so Open has to refuse it by itself.
  EXPECT_FALSE(file.Open(::testing::TempDir().c_str(), CFile::modeRead, &error));  // a folder
}

}  // namespace
