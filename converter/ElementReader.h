// The LandXML element reader: no XML parser, two delimited reads per element.
//
// LandXmlStreamC is the binary input stream the reader cuts: large buffered reads, a relative
// seek back over the last chunk, UTF-16 input (byte-order mark FF FE or FE FF) transcoded to
// UTF-8 as it is read, a UTF-8 byte-order mark skipped. ReadElement cuts the next element out
// of it; GetAttribute finds one attribute's value; ClassifyElement maps a tag onto the element
// kinds of the line-work handler. The element stack and the dispatch live in the converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvan {

// Takes the content of a long element in pieces instead of as one text (a point list of
// millions of tuples is never held whole).
class TextSinkC {
 public:
  virtual ~TextSinkC() = default;
  // Pieces of the content in file order, each ending at white space, entities decoded; the
  // last piece (up to the closing tag) comes with last true.
  virtual void Take(std::string_view piece, bool last) = 0;
  // The content had no closing tag of its element: the pieces were not its text.
  virtual void Drop() = 0;
};

class LandXmlStreamC {
 public:
  LandXmlStreamC() = default;
  ~LandXmlStreamC();
  LandXmlStreamC(const LandXmlStreamC&) = delete;
  LandXmlStreamC& operator=(const LandXmlStreamC&) = delete;

  // Opens a file (binary, no newline translation). False when it cannot be opened.
  bool Open(const char* path);
  // Reads from memory instead of a file (tests); the bytes are copied.
  void OpenBytes(std::string_view bytes);
  void Close();

  // Reads up to the next ">" that ends a markup construct (consumed, not kept) into chunk.
  // A ">" inside a quoted attribute value, a comment or a CDATA section does not end it; a
  // "<" inside a quoted value ends it before the "<" (not consumed; see CutLines).
  // False when nothing could be read (end of input or a read error).
  // With a sink, text before any markup is handed to it in pieces once it passes the read
  // size, and only the rest stays in chunk (the piece ends at white space; a seek back goes to
  // the start of that rest). Streamed() tells whether the last chunk was cut so.
  bool ReadChunk(std::string& chunk, TextSinkC* sink = nullptr);
  bool Streamed() const { return streamed_; }
  // Moves back to the start of the chunk that the last ReadChunk returned.
  void SeekBackOverLastChunk();

  // Lines of the elements whose tag ended at a "<" inside a quoted value (a stray quote),
  // in file order.
  const std::vector<std::uint32_t>& CutLines() const { return cutLines_; }
  // Line of the start of the last chunk read (1 is the first line).
  std::uint32_t ChunkLine() const { return chunkLine_; }
  // Offset of the first "<" in the last chunk read; npos when it has none.
  std::size_t ChunkLt() const { return chunkLt_; }

  // Bytes read from the file at a time (1 MiB; tests make it small to put element texts
  // across many refills). Set before Open.
  void SetReadSize(std::size_t bytes);

  // A read failed for another reason than the end of the file.
  bool ReadFailed() const { return readError_ != 0; }
  int ReadErrno() const { return readError_; }

 private:
  enum class Encoding { Utf8, Utf16Le, Utf16Be };

  bool Refill(std::size_t& keepFrom);  // false at the end of the input
  void DropReadChunks();
  bool FillRaw();                      // raw bytes from the file; false at its end
  // The first of buf_[i, end_) that is a or b; end_ when none is.
  std::size_t SkipUntil(std::size_t i, char a, char b) const;
  void DetectEncoding();

  std::size_t readSize_ = std::size_t{1} << 20;
  int fd_ = -1;
  bool streamed_ = false;
  bool fromMemory_ = false;
  bool atEof_ = false;
  bool started_ = false;
  int readError_ = 0;
  Encoding encoding_ = Encoding::Utf8;
  std::vector<char> buf_;  // decoded (UTF-8) bytes
  std::size_t pos_ = 0;    // next byte to read
  std::size_t end_ = 0;    // end of valid bytes
  std::size_t lastChunkStart_ = 0;
  std::vector<unsigned char> raw_;  // undecoded bytes of a UTF-16 file
  std::size_t rawPos_ = 0, rawEnd_ = 0;
  std::uint32_t pendingHighSurrogate_ = 0;
  std::uint32_t line_ = 1;       // line at pos_
  std::uint32_t chunkLine_ = 1;  // line at lastChunkStart_
  std::size_t chunkLt_ = std::string::npos;
  std::vector<std::uint32_t> cutLines_;
  std::uint64_t base_ = 0;     // stream offset of buf_[0]
  std::uint64_t nextCut_ = 0;  // a cut before this offset is counted already
};

// One element as ReadElement cuts it.
struct ElementC {
  std::string tag;         // name after "<" ("/" leads a closing tag, "?" an instruction)
  std::string attributes;  // rest of the opening tag from the first white space on
  std::string text;        // content, entities decoded, when the closing tag followed
  // The element has no open part: its closing tag was consumed with it (it had text, or
  // nothing at all), or it was self-closing.
  bool closed = false;
  std::uint32_t line = 0;  // of its "<" in the file (1 is the first line)
  std::string scratch;  // the reader's reused chunk buffer
};

// Cuts the next element out of the stream. False when nothing more can be read. When
// wantsStream says yes to an opening tag just cut (element's tag and attributes set), its
// content goes to sink in pieces (element.text stays empty).
class StreamRequestC {
 public:
  virtual ~StreamRequestC() = default;
  virtual TextSinkC* SinkFor(const ElementC& element) = 0;  // nullptr: read the text whole
};
bool ReadElement(LandXmlStreamC& stream, ElementC& element, StreamRequestC* request = nullptr);

// Value of the attribute `name` in attribute text (whole names only; double or single
// quotes; entities decoded). value is cleared first in every case.
bool GetAttribute(std::string_view attributes, std::string_view name, std::string& value);
// The values of several attributes in one pass over the attribute text, as GetAttribute
// finds each; returns how many were found.
std::size_t GetAttributes(std::string_view attributes, const std::string_view* names, std::string* values,
                          bool* found, std::size_t count);

// Appends the UTF-8 form of a code point (the converter's one encoder; PutUtf8 writes it
// into a buffer with room for 4 bytes and returns its length).
void AppendUtf8(std::string& out, std::uint32_t codePoint);
std::size_t PutUtf8(char* out, std::uint32_t codePoint);

// Decodes the five predefined entities and numeric character references (to UTF-8) in
// place; unknown or malformed references are kept as written.
void DecodeEntities(std::string& text);

enum class ElementKindT : std::int32_t {
  unknown = 0,
  CgPoint = 2,
  PlanFeature = 3,
  Parcel = 4,
  CoordGeom = 5,
  Line = 6,
  IrregularLine = 7,
  Curve = 8,
  Start = 9,
  End = 10,
  Center = 11,
  PntList2D = 12,
  PntList3D = 13,
  Feature = 15,
};

struct ElementClassC {
  ElementKindT kind = ElementKindT::unknown;
  bool closing = false;
};

// Kind of a tag by its position in the tag list (plain substring search).
ElementClassC ClassifyElement(std::string_view tag);

}  // namespace sorvan
