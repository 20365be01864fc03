// Small SQLite helpers of platform/jobdb: a prepared statement that is reset before each use
// and binds every value as a parameter, and the error helper that turns SQLite failures into
// ODM::DbErrorC. Internal.
//
// Texts and blobs are copied into buffers of the statement (one per parameter, kept between
// uses) and bound without a copy by SQLite: no allocation per bound value once the buffers
// have grown. Use() keeps the bindings of the last use; every statement binds all of its
// parameters each time (NULL explicitly).
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/jobdb/DataBaseZeno_007.h"

namespace jobdb {

// Appends text as UTF-8 (StringC::ToUtf8 without a new string).
void AppendUtf8(std::string& out, std::wstring_view text);

[[noreturn]] void Fail(std::int32_t kind, const std::string& message);

// The bytes of a redo log (see Stmt::Record): appended to without being cleared first, cut
// back by resize.
class RedoLogC {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_.get(); }
  operator std::string_view() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }
  void resize(std::size_t n);  // a cut, or growth by zeros
  void shrink_to_fit();
  // Room for n more bytes at the end, which the caller fills.
  char* Extend(std::size_t n) {
    if (cap_ - size_ < n) Reserve(n);
    char* p = data_.get() + size_;
    size_ += n;
    return p;
  }

 private:
  void Reserve(std::size_t more);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, cap_ = 0;
};
[[noreturn]] void FailSqlite(sqlite3* db, const char* context);

class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // A move drops the bindings (they may point into the moved buffers).
  Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_), buffers_(std::move(o.buffers_)) {
    o.st_ = nullptr;
    if (st_) sqlite3_clear_bindings(st_);
  }
  Stmt& operator=(Stmt&& o) noexcept;

  // Resets the statement; returns it for binding.
  Stmt& Use();
  // Records every later use (its tag, then each bound value) at the end of log, until
  // Record(nullptr); Replay runs such a record again (see DatabaseImpl's redo log). A deferred
  // statement only records: its values are bound and it runs when the record is replayed.
  void Record(RedoLogC* log, std::uint16_t tag, bool deferred = false) {
    log_ = log;
    tag_ = tag;
    deferred_ = log != nullptr && deferred;
  }
  Stmt& Bind(int i, std::int64_t v);
  Stmt& Bind(int i, std::int32_t v) { return Bind(i, static_cast<std::int64_t>(v)); }
  Stmt& Bind(int i, std::uint32_t v) { return Bind(i, static_cast<std::int64_t>(v)); }
  Stmt& Bind(int i, double v);  // NaN binds NULL
  Stmt& Bind(int i, std::string_view text);
  Stmt& Bind(int i, const StringC& text);
  Stmt& BindBlob(int i, std::string_view blob);  // empty binds NULL
  // Binds the caller's bytes without a copy: blob must stay unchanged until the statement ran
  // (a large geometry is not held twice).
  Stmt& BindBlobInPlace(int i, const std::string& blob);
  Stmt& BindNull(int i);
  // Binds bytes that stay unchanged until the statement ran, without a copy and unrecorded
  // (a replay binds from its record).
  Stmt& BindTextStatic(int i, std::string_view text);
  Stmt& BindBlobStatic(int i, std::string_view blob);
  int ParameterCount() const { return static_cast<int>(buffers_.size()); }
  // Steps once: true when a row is there (a deferred statement does not run: false).
  bool Step();
  // Steps to completion (a statement that returns no row).
  void Run() { while (Step()) {} }

  std::int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  double Real(int col) const;  // NULL reads NaN
  bool IsNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
  std::string Text(int col) const;
  const void* Blob(int col) const { return sqlite3_column_blob(st_, col); }
  int Bytes(int col) const { return sqlite3_column_bytes(st_, col); }
  sqlite3_stmt* Raw() const { return st_; }

 private:
  std::string& Buffer(int i);
  void Log(char type, int i, const void* data, std::size_t size);

  sqlite3* db_ = nullptr;
  RedoLogC* log_ = nullptr;
  std::uint16_t tag_ = 0;
  bool deferred_ = false;
  sqlite3_stmt* st_ = nullptr;
  std::vector<std::string> buffers_;  // the bound texts and blobs, by parameter
};

// Runs a record of statement uses made by Stmt::Record again. The target names the statement
// of a tag; uses of one tag in a row run `rows` at a time through its multi-row form when it
// has one (an INSERT of `rows` value lists, each list taking the single statement's
// parameters in turn); uses of a tag the filter refuses are passed over. The record must stay
// unchanged while it runs (texts and blobs are bound from it). False when it is damaged.
class ReplayTargetC {
 public:
  virtual Stmt& Single(std::uint16_t tag) = 0;
  virtual Stmt* Batch(std::uint16_t tag, int& rows) = 0;  // null: no multi-row form
  virtual bool Wanted(std::uint16_t) { return true; }
  // The parameter of a tag that takes the row's id (0: none), and where the largest id of its
  // table is kept up to date while the record runs: a row of the multi-row form whose id is
  // the next one takes NULL instead, for which SQLite makes that id itself without searching
  // the table for it.
  virtual int RowId(std::uint16_t, std::int64_t*&) { return 0; }

 protected:
  ~ReplayTargetC() = default;
};
bool ReplayLog(std::string_view log, ReplayTargetC& target);

// "INSERT ... VALUES (?1, ..., ?n)" as an INSERT of rows value lists, or empty when the
// statement's text does not end in that form.
std::string MultiRowInsert(std::string_view sql, int parameters, int rows);

// Resets a statement when the scope ends: a statement left on a row would keep its read
// snapshot open after the transaction, and another connection's commit would then make this
// connection's next write transaction fail at once (SQLITE_BUSY).
class Finish {
 public:
  explicit Finish(Stmt& s) : s_(s) {}
  ~Finish() { sqlite3_reset(s_.Raw()); }
  Finish(const Finish&) = delete;
  Finish& operator=(const Finish&) = delete;

 private:
  Stmt& s_;
};

// Runs SQL text without parameters (schema, pragmas, transaction control).
void Exec(sqlite3* db, const char* sql);

}  // namespace jobdb
