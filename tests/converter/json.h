// A small JSON reader for checking what the job read-back prints (objects, arrays, strings,
// numbers, true/false/null). Throws std::runtime_error on malformed text.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testjson {

// Turns JSON text into a tree of values that a test can index by key or position. The free Parse
// hands the text to a Parser, which reads it left to right with one cursor, picks the kind of
// value from the next significant character and recurses for nested values. The finished tree owns
// its strings, so it can outlive the text. Asking it for a missing key or index throws, so a test
// stops there instead of comparing against a default.
struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<Value> array;
  std::map<std::string, Value> object;

  bool IsNull() const { return kind == Kind::Null; }
  const Value& operator[](const std::string& key) const {
    auto it = object.find(key);
    if (kind != Kind::Object || it == object.end()) throw std::runtime_error("no key " + key);
    return it->second;
  }
  // A value that is not an array has an empty vector here, so at() throws for it just as for an
  // index past the end.
  const Value& operator[](std::size_t i) const { return array.at(i); }
  bool Has(const std::string& key) const { return kind == Kind::Object && object.count(key) > 0; }
  // Null, booleans, numbers and strings give 0, because their map stays empty.
  std::size_t size() const { return kind == Kind::Array ? array.size() : object.size(); }
};

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}
  Value Parse() {
    Value v = ParseValue();
    Skip();
    if (i_ != t_.size()) throw std::runtime_error("trailing text");
    return v;
  }

 private:
  void Skip() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
  }
  // Skips white space but leaves the character unread, so a caller can choose a branch first and
  // step over it afterwards.
  char Peek() {
    Skip();
    if (i_ >= t_.size()) throw std::runtime_error("unexpected end");
    return t_[i_];
  }
  void Expect(char c) {
    if (Peek() != c) throw std::runtime_error(std::string("expected ") + c);
    ++i_;
  }
  std::string ParseString() {
    Expect('"');
    std::string out;
    // Reads the text directly, not through Peek, which would drop the spaces inside the string.
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_++];
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      char e = t_.at(i_++);
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'u': {
          unsigned cp = static_cast<unsigned>(std::stoul(std::string(t_.substr(i_, 4)), nullptr, 16));
          i_ += 4;
          // A high surrogate joins the escape after it into one code point: D83D and DE00 give
          // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp <= 0xDBFF && t_.substr(i_, 2) == "\\u") {
            unsigned lo = static_cast<unsigned>(std::stoul(std::string(t_.substr(i_ + 2, 4)), nullptr, 16));
            i_ += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          // The code point is stored as UTF-8 in one to four bytes; 0xE9, for example, becomes C3
          // A9.
          if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
          } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          }
          break;
        }
        default: out.push_back(e); break;
      }
    }
    Expect('"');
    return out;
  }
  Value ParseValue() {
    Value v;
    char c = Peek();
    if (c == '{') {
      v.kind = Value::Kind::Object;
      ++i_;
      // The empty object needs its own exit because the loop below demands a key first. That
      // demand also rejects a comma before the closing brace.
      if (Peek() == '}') {
        ++i_;
        return v;
      }
      for (;;) {
        std::string key = ParseString();
        Expect(':');
        // When a key is repeated, the last value replaces the earlier one.
        v.object[key] = ParseValue();
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Value::Kind::Array;
      ++i_;
      if (Peek() == ']') {
        ++i_;
        return v;
      }
      for (;;) {
        v.array.push_back(ParseValue());
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Value::Kind::String;
      v.string = ParseString();
      return v;
    }
    if (t_.substr(i_, 4) == "null") {
      i_ += 4;
      return v;
    }
    if (t_.substr(i_, 4) == "true") {
      i_ += 4;
      v.kind = Value::Kind::Bool;
      v.boolean = true;
      return v;
    }
    if (t_.substr(i_, 5) == "false") {
      i_ += 5;
      v.kind = Value::Kind::Bool;
      return v;
    }
    std::size_t start = i_;
    while (i_ < t_.size() && std::string_view("+-.0123456789eE").find(t_[i_]) != std::string_view::npos) ++i_;
    // No number character was found, so what stands here begins no known kind of value.
    if (start == i_) throw std::runtime_error("bad value");
    v.kind = Value::Kind::Number;
    // The digits are copied into a string because strtod needs a terminating null, which a view
    // into the text does not have.
    v.number = std::strtod(std::string(t_.substr(start, i_ - start)).c_str(), nullptr);
    return v;
  }

  // Only a view: the caller's text must stay alive while the parser runs.
  std::string_view t_;
  std::size_t i_ = 0;
};

inline Value Parse(std::string_view text) { return Parser(text).Parse(); }

}  // namespace testjson
