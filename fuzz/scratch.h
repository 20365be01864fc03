// Helpers of the fuzz targets: a private scratch folder for the files a library reads and
// writes by name (in memory under /dev/shm when the system has it), removed at exit.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

class Scratch {
 public:
  Scratch() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    std::string pattern = std::string(base) + "/geo-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string Path(const char* name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }

  // Writes SIZE bytes to the file NAME of the folder and returns its path.
  std::string Write(const char* name, const void* data, std::size_t size) const {
    const std::string path = Path(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
      std::perror(path.c_str());
      std::abort();
    }
    return path;
  }

 private:
  std::string dir_;
};

// The process's scratch folder (made on first use).
inline Scratch& ScratchFolder() {
  static Scratch scratch;
  return scratch;
}

// Reads little-endian values from the fuzz input, zero once it is used up.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool Empty() const { return p_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  std::uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
  std::int16_t I16() {
    const auto lo = U8();
    const auto hi = U8();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace fuzz
