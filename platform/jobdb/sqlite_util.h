// Small SQLite helpers of platform/jobdb: a prepared statement that is reset before each use
// and binds every value as a parameter, and the error helper that turns SQLite failures into
// ODM::DbErrorC. Internal.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/jobdb/DataBaseZeno_007.h"

namespace jobdb {

[[noreturn]] void Fail(std::int32_t kind, const std::string& message);
[[noreturn]] void FailSqlite(sqlite3* db, const char* context);

class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept;

  // Resets the statement and clears its bindings; returns it for binding.
  Stmt& Use();
  Stmt& Bind(int i, std::int64_t v);
  Stmt& Bind(int i, std::int32_t v) { return Bind(i, static_cast<std::int64_t>(v)); }
  Stmt& Bind(int i, std::uint32_t v) { return Bind(i, static_cast<std::int64_t>(v)); }
  Stmt& Bind(int i, double v);  // NaN binds NULL
  Stmt& Bind(int i, std::string_view text);
  Stmt& Bind(int i, const StringC& text) { return Bind(i, std::string_view(text.ToUtf8())); }
  Stmt& BindBlob(int i, const std::string& blob);  // empty binds NULL
  Stmt& BindNull(int i);
  // Steps once: true when a row is there.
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
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

// Runs SQL text without parameters (schema, pragmas, transaction control).
void Exec(sqlite3* db, const char* sql);

}  // namespace jobdb
