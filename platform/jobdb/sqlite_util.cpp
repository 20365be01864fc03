// Prepared statements and SQLite error reporting for platform/jobdb.
#include "platform/jobdb/sqlite_util.h"

#include <cstring>
#include <limits>

namespace jobdb {

void Fail(std::int32_t kind, const std::string& message) { throw ODM::DbErrorC(kind, message); }

void FailSqlite(sqlite3* db, const char* context) {
  std::string m = "job database: ";
  // The file it happened in (a host reports it as a file error).
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  if (file && *file) {
    m += file;
    m += ": ";
  }
  m += context;
  m += ": ";
  m += db ? sqlite3_errmsg(db) : "out of memory";
  Fail(ODM::DbErrorC::kStorage, m);
}

Stmt::Stmt(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK) {
    FailSqlite(db, "prepare");
  }
  buffers_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(st_)));
}

Stmt::~Stmt() { sqlite3_finalize(st_); }

Stmt& Stmt::operator=(Stmt&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(st_);
    db_ = o.db_;
    st_ = o.st_;
    buffers_ = std::move(o.buffers_);
    o.st_ = nullptr;
    if (st_) sqlite3_clear_bindings(st_);
  }
  return *this;
}

Stmt& Stmt::Use() {
  sqlite3_reset(st_);
  if (log_) Log('U', tag_, nullptr, 0);
  return *this;
}

// One entry: type, parameter (or tag), payload size, payload.
void Stmt::Log(char type, int i, const void* data, std::size_t size) {
  const auto n = static_cast<std::uint32_t>(size);
  const auto k = static_cast<std::uint16_t>(i);
  constexpr std::size_t kHead = 1 + sizeof k + sizeof n;
  const std::size_t at = log_->size();
  log_->resize(at + kHead + size);  // one growth step for the entry (amortised)
  char* p = log_->data() + at;
  p[0] = type;
  std::memcpy(p + 1, &k, sizeof k);
  std::memcpy(p + 1 + sizeof k, &n, sizeof n);
  if (size > 0) std::memcpy(p + kHead, data, size);
}

bool ReplayLog(std::string_view log, Stmt& (*statement)(void* context, std::uint16_t tag), void* context) {
  // A use without values is a reset before binding (S() resets, and a loop resets again): it
  // runs nothing. Every write binds its parameters each time it runs.
  Stmt* current = nullptr;
  bool bound = false;
  std::size_t p = 0;
  while (p < log.size()) {
    constexpr std::size_t kHead = 1 + sizeof(std::uint16_t) + sizeof(std::uint32_t);
    if (log.size() - p < kHead) return false;
    const char type = log[p];
    std::uint16_t k;
    std::uint32_t n;
    std::memcpy(&k, log.data() + p + 1, sizeof k);
    std::memcpy(&n, log.data() + p + 1 + sizeof k, sizeof n);
    p += kHead;
    if (log.size() - p < n) return false;
    const std::string_view payload = log.substr(p, n);
    p += n;
    if (type == 'U') {
      if (current && bound) current->Run();
      current = &statement(context, k);
      current->Use();
      bound = false;
      continue;
    }
    if (!current) return false;
    bound = true;
    switch (type) {
      case 'I': {
        std::int64_t v;
        if (n != sizeof v) return false;
        std::memcpy(&v, payload.data(), sizeof v);
        current->Bind(k, v);
        break;
      }
      case 'R': {
        double v;
        if (n != sizeof v) return false;
        std::memcpy(&v, payload.data(), sizeof v);
        current->Bind(k, v);
        break;
      }
      case 'T': current->Bind(k, payload); break;
      case 'B': current->BindBlob(k, payload); break;
      case 'N': current->BindNull(k); break;
      default: return false;
    }
  }
  if (current && bound) current->Run();
  return true;
}

std::string& Stmt::Buffer(int i) {
  if (i < 1 || static_cast<std::size_t>(i) > buffers_.size()) FailSqlite(db_, "bind: no such parameter");
  return buffers_[static_cast<std::size_t>(i - 1)];
}

Stmt& Stmt::Bind(int i, std::int64_t v) {
  if (log_) Log('I', i, &v, sizeof v);
  if (sqlite3_bind_int64(st_, i, v) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::Bind(int i, double v) {
  if (log_) Log('R', i, &v, sizeof v);
  const int rc = std::isnan(v) ? sqlite3_bind_null(st_, i) : sqlite3_bind_double(st_, i, v);
  if (rc != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::Bind(int i, std::string_view text) {
  if (log_) Log('T', i, text.data(), text.size());
  std::string& b = Buffer(i);
  b.assign(text);
  if (sqlite3_bind_text64(st_, i, b.data(), b.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    FailSqlite(db_, "bind");
  }
  return *this;
}

Stmt& Stmt::Bind(int i, const StringC& text) {
  std::string& b = Buffer(i);
  b.clear();
  AppendUtf8(b, text.str());
  if (log_) Log('T', i, b.data(), b.size());
  if (sqlite3_bind_text64(st_, i, b.data(), b.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    FailSqlite(db_, "bind");
  }
  return *this;
}

Stmt& Stmt::BindBlob(int i, std::string_view blob) {
  if (blob.empty()) return BindNull(i);
  if (log_) Log('B', i, blob.data(), blob.size());
  std::string& b = Buffer(i);
  b.assign(blob);
  if (sqlite3_bind_blob64(st_, i, b.data(), b.size(), SQLITE_STATIC) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::BindBlobInPlace(int i, const std::string& blob) {
  if (blob.empty()) return BindNull(i);
  if (log_) Log('B', i, blob.data(), blob.size());
  if (sqlite3_bind_blob64(st_, i, blob.data(), blob.size(), SQLITE_STATIC) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::BindNull(int i) {
  if (log_) Log('N', i, nullptr, 0);
  if (sqlite3_bind_null(st_, i) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

bool Stmt::Step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string context = "step (";
  const char* sql = sqlite3_sql(st_);
  context.append(sql ? sql : "", 0, 40);
  context += ")";
  FailSqlite(db_, context.c_str());
}

double Stmt::Real(int col) const {
  return IsNull(col) ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(st_, col);
}

std::string Stmt::Text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = "job database: ";
    m += err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    Fail(ODM::DbErrorC::kStorage, m);
  }
}

}  // namespace jobdb
