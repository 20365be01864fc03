// LandXML element reader (see ElementReader.h).
#include "converter/ElementReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace sorvan {
namespace {

constexpr std::size_t kKeptTextCapacity = std::size_t{4} << 20;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Encodes one code point at out (room for 4 bytes); returns the bytes written. The one UTF-8
// encoder of the converter.
std::size_t PutUtf8(char* out, std::uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  char bytes[4];
  out.append(bytes, PutUtf8(bytes, cp));
}

namespace {

// Code point of one entity reference body (between "&" and ";"); 0 when it is not one.
std::uint32_t EntityValue(std::string_view body) {
  if (body == "lt") return '<';
  if (body == "gt") return '>';
  if (body == "amp") return '&';
  if (body == "quot") return '"';
  if (body == "apos") return '\'';
  if (body.size() < 2 || body[0] != '#') return 0;
  std::uint32_t cp = 0;
  bool hex = body[1] == 'x' || body[1] == 'X';
  std::size_t i = hex ? 2 : 1;
  if (i >= body.size()) return 0;
  for (; i < body.size(); ++i) {
    char c = body[i];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    cp = cp * (hex ? 16u : 10u) + digit;
    if (cp > 0x10FFFF) return 0;
  }
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return cp;
}

}  // namespace

// ---------------------------------------------------------------- stream

LandXmlStreamC::~LandXmlStreamC() { Close(); }

bool LandXmlStreamC::Open(const char* path) {
  Close();
  if (path == nullptr) return false;
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  raw_.resize(readSize_);
  buf_.resize(readSize_ * 2);
  DetectEncoding();
  return true;
}

void LandXmlStreamC::OpenBytes(std::string_view bytes) {
  Close();
  fromMemory_ = true;
  raw_.assign(bytes.begin(), bytes.end());
  rawEnd_ = raw_.size();
  buf_.resize(readSize_);
  DetectEncoding();
}

void LandXmlStreamC::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fromMemory_ = false;
  atEof_ = false;
  started_ = false;
  readError_ = 0;
  encoding_ = Encoding::Utf8;
  pos_ = end_ = lastChunkStart_ = 0;
  line_ = chunkLine_ = 1;
  base_ = nextCut_ = 0;
  cutLines_.clear();
  rawPos_ = rawEnd_ = 0;
  pendingHighSurrogate_ = 0;
}

bool LandXmlStreamC::FillRaw() {
  if (fromMemory_ || fd_ < 0 || atEof_) return false;
  if (rawPos_ > 0) {
    std::memmove(raw_.data(), raw_.data() + rawPos_, rawEnd_ - rawPos_);
    rawEnd_ -= rawPos_;
    rawPos_ = 0;
  }
  for (;;) {
    ssize_t n = ::read(fd_, raw_.data() + rawEnd_, raw_.size() - rawEnd_);
    if (n > 0) {
      rawEnd_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError_ = errno;
    atEof_ = true;
    return false;
  }
}

void LandXmlStreamC::DetectEncoding() {
  started_ = true;
  while (rawEnd_ - rawPos_ < 4 && FillRaw()) {
  }
  const unsigned char* b = raw_.data() + rawPos_;
  std::size_t n = rawEnd_ - rawPos_;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    rawPos_ += 3;
  } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    encoding_ = Encoding::Utf16Le;
    rawPos_ += 2;
  } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    encoding_ = Encoding::Utf16Be;
    rawPos_ += 2;
  } else if (n >= 2 && b[0] != 0 && b[0] < 0x80 && b[1] == 0) {
    encoding_ = Encoding::Utf16Le;  // UTF-16 without a byte-order mark: "<" or white space
  } else if (n >= 2 && b[0] == 0 && b[1] != 0 && b[1] < 0x80) {
    encoding_ = Encoding::Utf16Be;
  }
}

bool LandXmlStreamC::Refill(std::size_t& keepFrom) {
  // Keep the chunk being read; make room for at least one read.
  if (keepFrom > 0) {
    base_ += keepFrom;
    std::memmove(buf_.data(), buf_.data() + keepFrom, end_ - keepFrom);
    end_ -= keepFrom;
    pos_ = pos_ >= keepFrom ? pos_ - keepFrom : 0;
    keepFrom = 0;
  }
  std::size_t want = readSize_;
  if (buf_.size() - end_ < want * 2 + 8) buf_.resize(std::max(buf_.size() * 2, end_ + want * 2 + 8));
  std::size_t before = end_;
  for (;;) {
    if (rawPos_ == rawEnd_ && !FillRaw()) break;
    std::size_t avail = rawEnd_ - rawPos_;
    if (encoding_ == Encoding::Utf8) {
      std::size_t take = std::min(avail, buf_.size() - end_);
      std::memcpy(buf_.data() + end_, raw_.data() + rawPos_, take);
      end_ += take;
      rawPos_ += take;
    } else {
      // Two bytes per unit; a unit may expand to 3 UTF-8 bytes, a surrogate pair to 4.
      bool le = encoding_ == Encoding::Utf16Le;
      while (rawEnd_ - rawPos_ >= 2 && buf_.size() - end_ >= 4) {
        const unsigned char* u = raw_.data() + rawPos_;
        std::uint32_t unit = le ? static_cast<std::uint32_t>(u[0] | (u[1] << 8))
                                : static_cast<std::uint32_t>((u[0] << 8) | u[1]);
        rawPos_ += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (pendingHighSurrogate_ != 0) end_ += PutUtf8(buf_.data() + end_, 0xFFFD);
          pendingHighSurrogate_ = unit;
          continue;
        }
        std::uint32_t cp = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          cp = pendingHighSurrogate_ != 0
                   ? 0x10000 + ((pendingHighSurrogate_ - 0xD800) << 10) + (unit - 0xDC00)
                   : 0xFFFD;
        } else if (pendingHighSurrogate_ != 0) {
          end_ += PutUtf8(buf_.data() + end_, 0xFFFD);
        }
        pendingHighSurrogate_ = 0;
        end_ += PutUtf8(buf_.data() + end_, cp);
      }
      if (end_ == before && rawEnd_ - rawPos_ < 2) {
        // An odd trailing byte: wait for more, or drop it at the end of the file.
        if (!FillRaw()) {
          rawPos_ = rawEnd_;
          break;
        }
        continue;
      }
    }
    if (end_ > before) break;
  }
  return end_ > before;
}

void LandXmlStreamC::SetReadSize(std::size_t bytes) {
  readSize_ = std::max<std::size_t>(bytes, 16);
  if (fd_ >= 0 && raw_.size() < readSize_) raw_.resize(readSize_);
}

void LandXmlStreamC::DropReadChunks() {
  // The chunk before pos_ can no longer be read again. A buffer that a long element made grow
  // is given back once that element is through, so one huge element does not hold its room
  // for the rest of the run.
  if (buf_.size() <= 4 * readSize_ + 8) return;
  const std::size_t live = end_ - pos_;
  std::vector<char> smaller(std::max(live, 2 * readSize_) + 8);
  std::memcpy(smaller.data(), buf_.data() + pos_, live);
  buf_.swap(smaller);
  base_ += pos_;
  end_ = live;
  pos_ = lastChunkStart_ = 0;
}

bool LandXmlStreamC::ReadChunk(std::string& chunk, TextSinkC* sink) {
  DropReadChunks();
  streamed_ = false;
  if (chunk.capacity() > 4 * readSize_) std::string().swap(chunk);  // nor does a long chunk
  enum class State { Text, Tag, Quote, Comment, CData };
  State state = State::Text;
  char quote = 0;
  std::size_t start = pos_;
  std::size_t i = pos_;
  std::size_t lt = 0;  // offset of the "<" from start
  bool found = false;
  bool cut = false;
  for (;;) {
    if (i == end_ && sink != nullptr && state == State::Text && i - start >= readSize_) {
      // Hand the text read so far to the sink, up to its last white space.
      std::size_t cutAt = i;
      while (cutAt > start && !IsXmlSpace(buf_[cutAt - 1])) --cutAt;
      if (cutAt > start) {
        std::string_view piece(buf_.data() + start, cutAt - start);
        line_ += static_cast<std::uint32_t>(std::count(piece.begin(), piece.end(), '\n'));
        if (piece.find('&') != std::string_view::npos) {
          std::string decoded(piece);
          DecodeEntities(decoded);
          sink->Take(decoded, false);
        } else {
          sink->Take(piece, false);
        }
        streamed_ = true;
        start = cutAt;
      }
    }
    if (i == end_) {
      std::size_t keep = start;
      std::size_t offset = i - start;
      bool more = Refill(keep);  // moves the chunk to the front of the buffer
      start = keep;
      i = start + offset;
      if (!more) break;
      continue;
    }
    // Runs of characters that cannot change the state are passed in a tight loop.
    if (state == State::Text) {
      i = SkipUntil(i, '<', '>');
      if (i == end_) continue;
    } else if (state == State::Quote) {
      i = SkipUntil(i, quote, '<');
      if (i == end_) continue;
    }
    char c = buf_[i];
    switch (state) {
      case State::Text:
        if (c == '>') {
          found = true;
        } else if (c == '<') {
          state = State::Tag;
          lt = i - start;
        }
        break;
      case State::Tag: {
        std::size_t after = i - start - lt;  // characters after "<", this one included
        if (c == '"' || c == '\'') {
          quote = c;
          state = State::Quote;
        } else if (c == '>') {
          found = true;
        } else if (after == 3 && std::memcmp(buf_.data() + start + lt + 1, "!--", 3) == 0) {
          state = State::Comment;
        } else if (after == 8 && std::memcmp(buf_.data() + start + lt + 1, "![CDATA[", 8) == 0) {
          state = State::CData;
        }
        break;
      }
      case State::Quote:
        // "<" cannot stand in an attribute value: the quote was stray (an inch mark, an
        // unbalanced quote). The tag ends here, so that only this element is lost.
        if (c == quote) {
          state = State::Tag;
        } else if (c == '<') {
          cut = true;
        }
        break;
      case State::Comment:
        if (c == '>' && i - start >= lt + 6 && buf_[i - 1] == '-' && buf_[i - 2] == '-') found = true;
        break;
      case State::CData:
        if (c == '>' && i - start >= lt + 11 && buf_[i - 1] == ']' && buf_[i - 2] == ']') found = true;
        break;
    }
    if (found || cut) break;
    ++i;
  }
  if (!found && i == start) return false;
  chunkLt_ = state != State::Text ? lt : std::string::npos;  // only a "<" leaves the text state
  chunk.assign(buf_.data() + start, i - start);
  lastChunkStart_ = start;
  pos_ = found ? i + 1 : i;
  chunkLine_ = line_;
  line_ += static_cast<std::uint32_t>(std::count(chunk.begin(), chunk.end(), '\n'));
  // A chunk read again after a seek back is not counted again.
  if (cut && base_ + start + lt >= nextCut_) {
    nextCut_ = base_ + start + lt + 1;
    const auto before = chunk.begin() + static_cast<std::ptrdiff_t>(lt);
    cutLines_.push_back(chunkLine_ + static_cast<std::uint32_t>(std::count(chunk.begin(), before, '\n')));
  }
  return true;
}

std::size_t LandXmlStreamC::SkipUntil(std::size_t i, char a, char b) const {
  const char* p = buf_.data() + i;
  const char* const end = buf_.data() + end_;
  while (p != end && *p != a && *p != b) ++p;
  return static_cast<std::size_t>(p - buf_.data());
}

void LandXmlStreamC::SeekBackOverLastChunk() {
  pos_ = lastChunkStart_;
  line_ = chunkLine_;
}

// ---------------------------------------------------------------- elements

bool ReadElement(LandXmlStreamC& stream, ElementC& element, StreamRequestC* request) {
  // The last element's text has been used: the room of a long one is given back.
  if (element.text.capacity() > kKeptTextCapacity) std::string().swap(element.text);
  std::string& chunk = element.scratch;
  if (!stream.ReadChunk(chunk)) return false;
  element.closed = false;
  std::size_t lt = stream.ChunkLt();
  element.line = stream.ChunkLine() +
                 static_cast<std::uint32_t>(std::count(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(
                                                                          lt == std::string::npos ? 0 : lt), '\n'));
  if (chunk.empty() || lt == std::string::npos) {
    // Nothing, or character data that held a ">": no element here.
    element.tag.clear();
    element.text.clear();
    return true;
  }
  std::string_view view(chunk);
  view.remove_prefix(lt + 1);
  if (!view.empty() && view[0] == '!') {  // comment, document type, CDATA
    element.tag.clear();
    element.text.clear();
    return true;
  }
  std::size_t ws = 0;
  while (ws < view.size() && !IsXmlSpace(view[ws])) ++ws;
  if (ws < view.size() && ws > 0) {
    element.tag.assign(view.substr(0, ws));
    element.attributes.assign(view.substr(ws));
  } else {
    element.tag.assign(view);
    element.attributes.clear();
  }
  element.text.clear();
  std::string& tag = element.tag;
  // A self-closing element without attributes: the name loses its "/", the attributes are "/".
  if (tag.size() > 1 && tag.back() == '/' && tag[0] != '/') {
    tag.pop_back();
    element.attributes.assign(1, '/');
  }
  if (tag.empty() || tag[0] == '?' || tag[0] == '/') return true;
  {
    const std::string& a = element.attributes;
    std::size_t last = a.size();
    while (last > 0 && IsXmlSpace(a[last - 1])) --last;
    if (last > 0 && a[last - 1] == '/') {
      element.closed = true;  // self-closing: there is no closing tag to look for
      return true;
    }
  }
  // The content and the closing tag: "</" + the whole name, optional white space, the end.
  TextSinkC* sink = request != nullptr ? request->SinkFor(element) : nullptr;
  if (!stream.ReadChunk(chunk, sink)) {
    if (sink != nullptr && stream.Streamed()) sink->Drop();
    return true;
  }
  std::size_t p = stream.ChunkLt();
  bool closes = false;
  if (p != std::string::npos && p + 1 < chunk.size() && chunk[p + 1] == '/' &&
      chunk.compare(p + 2, tag.size(), tag) == 0) {
    closes = true;
    for (std::size_t k = p + 2 + tag.size(); k < chunk.size(); ++k) {
      if (!IsXmlSpace(chunk[k])) {
        closes = false;
        break;
      }
    }
  }
  if (closes) {
    chunk.resize(p);
    element.text.swap(chunk);  // no copy of a long text (the buffers trade places)
    if (element.text.find('&') != std::string::npos) DecodeEntities(element.text);
    element.closed = true;
    if (sink != nullptr) {
      sink->Take(element.text, true);
      element.text.clear();
    }
  } else {
    // Not this element's text. What was streamed lay before any markup, which the element
    // read next ignores anyway: reading on from the rest is reading the chunk again.
    if (sink != nullptr && stream.Streamed()) sink->Drop();
    stream.SeekBackOverLastChunk();
  }
  return true;
}

void DecodeEntities(std::string& text) {
  std::size_t amp = text.find('&');
  if (amp == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, amp);
  std::size_t i = amp;
  while (i < text.size()) {
    char c = text[i];
    if (c == '&') {
      std::size_t semi = text.find(';', i + 1);
      std::uint32_t cp = semi != std::string::npos && semi - i <= 12
                             ? EntityValue(std::string_view(text).substr(i + 1, semi - i - 1))
                             : 0;
      if (cp != 0) {
        AppendUtf8(out, cp);
        i = semi + 1;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  text.swap(out);
}

std::size_t GetAttributes(std::string_view attributes, const std::string_view* names, std::string* values,
                          bool* found, std::size_t count) {
  std::size_t missing = count;
  for (std::size_t k = 0; k < count; ++k) {
    values[k].clear();
    found[k] = false;
  }
  const std::size_t n = attributes.size();
  std::size_t i = 0;
  while (i < n && missing > 0) {
    while (i < n && IsXmlSpace(attributes[i])) ++i;
    std::size_t nameStart = i;
    while (i < n && !IsXmlSpace(attributes[i]) && attributes[i] != '=') ++i;
    std::size_t nameEnd = i;
    if (nameEnd == nameStart) {
      if (i < n && attributes[i] == '=') {
        ++i;  // a stray "=": go on after it
        continue;
      }
      break;
    }
    std::size_t j = i;
    while (j < n && IsXmlSpace(attributes[j])) ++j;
    if (j >= n || attributes[j] != '=') {
      continue;  // a name without a value: the next word is the next name
    }
    ++j;
    while (j < n && IsXmlSpace(attributes[j])) ++j;
    if (j < n && (attributes[j] == '"' || attributes[j] == '\'')) {
      char q = attributes[j];
      std::size_t vs = j + 1;
      std::size_t ve = attributes.find(q, vs);
      if (ve == std::string_view::npos) ve = n;
      const std::string_view written = attributes.substr(nameStart, nameEnd - nameStart);
      for (std::size_t k = 0; k < count; ++k) {
        if (found[k] || written != names[k]) continue;  // the first of a name counts
        values[k].assign(attributes.substr(vs, ve - vs));
        if (values[k].find('&') != std::string::npos) DecodeEntities(values[k]);
        found[k] = true;
        --missing;
        break;
      }
      i = ve < n ? ve + 1 : n;
    } else {
      // An unquoted value is not XML: skip it.
      while (j < n && !IsXmlSpace(attributes[j])) ++j;
      i = j;
    }
  }
  return count - missing;
}

bool GetAttribute(std::string_view attributes, std::string_view name, std::string& value) {
  bool found = false;
  GetAttributes(attributes, &name, &value, &found, 1);
  return found;
}

ElementClassC ClassifyElement(std::string_view tag) {
  static constexpr std::string_view kTagList =
      "CgPoint Line Start End IrregularLine PntList2D PntList3D CoordGeom Curve Center Feature "
      "PlanFeature Parcel";
  ElementClassC result;
  std::string_view name = tag;
  if (!name.empty() && name[0] == '/') {
    result.closing = true;
    name.remove_prefix(1);
  }
  if (name.empty()) return result;
  std::size_t at = kTagList.find(name);
  switch (at) {
    case 0: result.kind = ElementKindT::CgPoint; break;
    case 8: result.kind = ElementKindT::Line; break;
    case 13: result.kind = ElementKindT::Start; break;
    case 19: result.kind = ElementKindT::End; break;
    case 23: result.kind = ElementKindT::IrregularLine; break;
    case 37: result.kind = ElementKindT::PntList2D; break;
    case 47: result.kind = ElementKindT::PntList3D; break;
    case 57: result.kind = ElementKindT::CoordGeom; break;
    case 67: result.kind = ElementKindT::Curve; break;
    case 73: result.kind = ElementKindT::Center; break;
    case 80: result.kind = ElementKindT::Feature; break;
    case 88: result.kind = ElementKindT::PlanFeature; break;
    case 100: result.kind = ElementKindT::Parcel; break;
    default: break;
  }
  return result;
}

}  // namespace sorvan
