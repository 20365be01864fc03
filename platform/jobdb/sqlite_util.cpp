// Prepared statements and SQLite error reporting for platform/jobdb.
#include "platform/jobdb/sqlite_util.h"

#include <algorithm>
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


void RedoLogC::Reserve(std::size_t more) {
  const std::size_t cap = std::max(std::max(size_ + more, 2 * cap_), std::size_t{4096});
  auto bigger = std::make_unique_for_overwrite<char[]>(cap);
  if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  cap_ = cap;
}

void RedoLogC::resize(std::size_t n) {
  if (n > size_) std::memset(Extend(n - size_), 0, n - size_);
  size_ = n;
}

void RedoLogC::shrink_to_fit() {
  if (cap_ == size_) return;
  std::unique_ptr<char[]> smaller;
  if (size_ > 0) {
    smaller = std::make_unique_for_overwrite<char[]>(size_);
    std::memcpy(smaller.get(), data_.get(), size_);
  }
  data_ = std::move(smaller);
  cap_ = size_;
}

namespace {
constexpr std::size_t kHead = 1 + sizeof(std::uint16_t) + sizeof(std::uint32_t);
}  // namespace

// One entry: type, parameter (or tag), payload size, payload. Inlined into each bind, where
// the payload's size is mostly known.
[[gnu::always_inline]] inline void Stmt::Log(char type, int i, const void* data, std::size_t size) {
  const auto n = static_cast<std::uint32_t>(size);
  const auto k = static_cast<std::uint16_t>(i);
  char* p = log_->Extend(kHead + size);
  p[0] = type;
  std::memcpy(p + 1, &k, sizeof k);
  std::memcpy(p + 1 + sizeof k, &n, sizeof n);
  if (size > 0) std::memcpy(p + kHead, data, size);
}

Stmt& Stmt::Use() {
  if (!deferred_) sqlite3_reset(st_);
  if (log_) Log('U', tag_, nullptr, 0);
  return *this;
}

namespace {

struct EntryC {
  char type;
  std::uint16_t k;
  std::string_view payload;
};

// The entry at p (moved past it); false when the record is cut short.
bool ReadEntry(std::string_view log, std::size_t& p, EntryC& e) {
  if (log.size() - p < kHead) return false;
  std::uint32_t n;
  e.type = log[p];
  std::memcpy(&e.k, log.data() + p + 1, sizeof e.k);
  std::memcpy(&n, log.data() + p + 1 + sizeof e.k, sizeof n);
  p += kHead;
  if (log.size() - p < n) return false;
  e.payload = log.substr(p, n);
  p += n;
  return true;
}

// The values a statement's parameters hold, as a replay bound them: a value equal to the
// one a parameter holds is not bound again (a multi-row insert keeps its bindings from one
// run to the next, and most columns of a point repeat).
struct HeldC {
  std::vector<char> type;  // 'I', 'R', 'N', or 0 (anything else)
  std::vector<std::int64_t> bits;
};

// The row id parameter of a tag (see ReplayTargetC::RowId).
struct RowIdC {
  int param = 0;
  std::int64_t* max = nullptr;
};

// Binds the values of one use, from p up to the next use (p ends after them), their parameter
// numbers moved by offset. nextIdNull: a row id that is the next one binds NULL.
bool BindUse(Stmt& s, std::string_view log, std::size_t& p, int offset, HeldC* held, const RowIdC& rowId,
             bool nextIdNull) {
  EntryC e{};
  while (p < log.size() && log[p] != 'U') {
    if (!ReadEntry(log, p, e)) return false;
    const int i = e.k + offset;
    std::int64_t bits = 0;
    if (e.type == 'I' || e.type == 'R') {
      if (e.payload.size() != sizeof bits) return false;
      std::memcpy(&bits, e.payload.data(), sizeof bits);
    }
    if (e.type == 'I' && e.k == rowId.param && rowId.max) {
      const bool next = nextIdNull && *rowId.max < std::numeric_limits<std::int64_t>::max() && bits == *rowId.max + 1;
      *rowId.max = std::max(*rowId.max, bits);
      if (next) {
        e.type = 'N';
        bits = 0;
      }
    }
    if (held) {
      const auto at = static_cast<std::size_t>(i - 1);
      if (i < 1 || at >= held->type.size()) return false;
      char& type = held->type[at];
      if ((e.type == 'I' || e.type == 'R' || e.type == 'N') && type == e.type && held->bits[at] == bits) continue;
      type = e.type == 'T' || e.type == 'B' ? 0 : e.type;
      held->bits[at] = bits;
    }
    switch (e.type) {
      case 'I': s.Bind(i, bits); break;
      case 'R': {
        double v;
        std::memcpy(&v, &bits, sizeof v);
        s.Bind(i, v);
        break;
      }
      case 'T': s.BindTextStatic(i, e.payload); break;
      case 'B': s.BindBlobStatic(i, e.payload); break;
      case 'N': s.BindNull(i); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

bool ReplayLog(std::string_view log, ReplayTargetC& target) {
  // A use without values is a reset before binding (S() resets, and a loop resets again): it
  // runs nothing. Every write binds its parameters each time it runs.
  struct UseC {
    std::size_t from;  // its values in log
  };
  // Uses bound into their multi-row statement that did not run yet, by tag. Inserts into
  // different tables may run in another order than recorded, never past a use that has no
  // multi-row form.
  struct BatchC {
    std::uint16_t tag;
    Stmt* multi;
    int rows, parameters;
    std::vector<UseC> uses;
    HeldC held;
    RowIdC rowId;
  };
  std::vector<BatchC> batches;
  std::vector<Stmt*> used;
  auto note = [&used](Stmt& s) {
    if (std::find(used.begin(), used.end(), &s) == used.end()) used.push_back(&s);
  };
  auto rowIdOf = [&target](std::uint16_t tag) {
    RowIdC r;
    r.param = target.RowId(tag, r.max);
    if (r.param == 0) r.max = nullptr;
    return r;
  };
  auto single = [&](std::uint16_t tag, std::size_t from) {
    Stmt& s = target.Single(tag);
    note(s);
    s.Use();
    if (!BindUse(s, log, from, 0, nullptr, rowIdOf(tag), false)) return false;
    s.Run();
    return true;
  };
  auto flush = [&] {  // what waits runs one use a statement
    for (BatchC& b : batches) {
      for (const UseC& u : b.uses) {
        if (!single(b.tag, u.from)) return false;
      }
      b.uses.clear();
    }
    return true;
  };
  bool ok = true;
  std::size_t p = 0;
  while (ok && p < log.size()) {
    EntryC e{};
    if (!ReadEntry(log, p, e) || e.type != 'U') {
      ok = false;
      break;
    }
    const std::size_t from = p;
    const bool empty = p == log.size() || log[p] == 'U';
    if (empty) continue;
    if (!target.Wanted(e.k)) {
      EntryC v{};
      while (ok && p < log.size() && log[p] != 'U') ok = ReadEntry(log, p, v);
      continue;
    }
    BatchC* batch = nullptr;
    for (BatchC& b : batches) {
      if (b.tag == e.k) batch = &b;
    }
    if (!batch) {
      int rows = 0;
      Stmt* multi = target.Batch(e.k, rows);
      if (rows < 2) multi = nullptr;
      const int n = multi ? target.Single(e.k).ParameterCount() : 0;
      batches.push_back(BatchC{e.k, multi, rows, n, {}, {}, rowIdOf(e.k)});
      batch = &batches.back();
      if (multi) {
        batch->held.type.assign(static_cast<std::size_t>(multi->ParameterCount()), 0);
        batch->held.bits.assign(static_cast<std::size_t>(multi->ParameterCount()), 0);
        note(*multi);
        multi->Use();
      }
    }
    if (!batch->multi) {
      ok = flush() && single(e.k, from);
      EntryC v{};
      while (ok && p < log.size() && log[p] != 'U') ok = ReadEntry(log, p, v);
      continue;
    }
    const int row = static_cast<int>(batch->uses.size());
    ok = BindUse(*batch->multi, log, p, row * batch->parameters, &batch->held, batch->rowId, true);
    batch->uses.push_back(UseC{from});
    if (ok && row + 1 == batch->rows) {
      batch->multi->Run();
      batch->multi->Use();
      batch->uses.clear();
    }
  }
  ok = ok && flush();
  // No binding outlives the record it points into.
  for (Stmt* s : used) sqlite3_clear_bindings(s->Raw());
  return ok;
}

std::string MultiRowInsert(std::string_view sql, int parameters, int rows) {
  auto list = [parameters](int first) {
    std::string l = "(";
    for (int i = 0; i < parameters; ++i) {
      if (i > 0) l += ", ";
      l += "?" + std::to_string(first + i);
    }
    return l + ")";
  };
  const std::string one = list(1);
  constexpr std::string_view kValues = "VALUES ";
  if (parameters < 1 || sql.size() < one.size() + kValues.size() || sql.substr(sql.size() - one.size()) != one) return {};
  std::string out(sql.substr(0, sql.size() - one.size()));
  if (out.size() < kValues.size() || out.compare(out.size() - kValues.size(), kValues.size(), kValues) != 0) return {};
  for (int r = 0; r < rows; ++r) {
    if (r > 0) out += ", ";
    out += list(r * parameters + 1);
  }
  return out;
}

std::string& Stmt::Buffer(int i) {
  if (i < 1 || static_cast<std::size_t>(i) > buffers_.size()) FailSqlite(db_, "bind: no such parameter");
  return buffers_[static_cast<std::size_t>(i - 1)];
}

Stmt& Stmt::Bind(int i, std::int64_t v) {
  if (log_) Log('I', i, &v, sizeof v);
  if (deferred_) return *this;
  if (sqlite3_bind_int64(st_, i, v) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::Bind(int i, double v) {
  if (log_) Log('R', i, &v, sizeof v);
  if (deferred_) return *this;
  const int rc = std::isnan(v) ? sqlite3_bind_null(st_, i) : sqlite3_bind_double(st_, i, v);
  if (rc != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::Bind(int i, std::string_view text) {
  if (log_) Log('T', i, text.data(), text.size());
  if (deferred_) return *this;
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
  if (deferred_) return *this;
  if (sqlite3_bind_text64(st_, i, b.data(), b.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    FailSqlite(db_, "bind");
  }
  return *this;
}

Stmt& Stmt::BindBlob(int i, std::string_view blob) {
  if (blob.empty()) return BindNull(i);
  if (log_) Log('B', i, blob.data(), blob.size());
  if (deferred_) return *this;
  std::string& b = Buffer(i);
  b.assign(blob);
  if (sqlite3_bind_blob64(st_, i, b.data(), b.size(), SQLITE_STATIC) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::BindBlobInPlace(int i, const std::string& blob) {
  if (blob.empty()) return BindNull(i);
  if (log_) Log('B', i, blob.data(), blob.size());
  if (deferred_) return *this;
  if (sqlite3_bind_blob64(st_, i, blob.data(), blob.size(), SQLITE_STATIC) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::BindNull(int i) {
  if (log_) Log('N', i, nullptr, 0);
  if (deferred_) return *this;
  if (sqlite3_bind_null(st_, i) != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

Stmt& Stmt::BindTextStatic(int i, std::string_view text) {
  if (sqlite3_bind_text64(st_, i, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    FailSqlite(db_, "bind");
  }
  return *this;
}

Stmt& Stmt::BindBlobStatic(int i, std::string_view blob) {
  const int rc = blob.empty() ? sqlite3_bind_null(st_, i)
                              : sqlite3_bind_blob64(st_, i, blob.data(), blob.size(), SQLITE_STATIC);
  if (rc != SQLITE_OK) FailSqlite(db_, "bind");
  return *this;
}

bool Stmt::Step() {
  if (deferred_) return false;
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
