// DatabaseImpl: opening a job database file, transactions, the identity map, and writing and
// reading each kind of object. Every value is a bound parameter of a prepared statement that
// is made once per database and reused.
#include "platform/jobdb/database_impl.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/jobdb/gpkg.h"
#include "platform/jobdb/schema.h"

namespace ODM::detail {

using jobdb::Fail;
using jobdb::Stmt;

namespace {

// Boundaries of more segments are taken in file order (see BoundaryRing).
constexpr std::size_t kChainedBoundary = 4000;

// Statement numbers of S(); the writes come first (the redo log records those).
enum : int {
  sJobUpdate,
  sEllInsert, sEllUpdate,
  sTsInsert, sTsUpdate,
  sApInsert, sApUpdate,
  sTpInsert, sTpUpdate,
  sFeatInsert, sFeatUpdate,
  sSegDelete, sSegInsert,
  sLineDelete, sLineInsert, sParcelDelete, sParcelInsert,
  sTinDelete, sTinInsert, sTinInsertMany,
  sGrpInsert, sGrpUpdate,
  sDescInsert, sDescUpdate,
  sInstInsert, sInstUpdate,
  sExtent,
  sWriteEnd,
  sJobLoad = sWriteEnd, sFeatLoad, sFeatDupTin, sSegLoad, sTinLoad, sGrpLoad, sDescLoad,
  sFindFeatAsc, sFindFeatDesc, sAllFeatAsc, sAllFeatDesc,
  sFindGrpAsc, sFindGrpDesc, sAllGrpAsc, sAllGrpDesc,
  sFindDescUseAsc, sFindDescUseDesc, sFindDescAsc, sFindDescDesc, sAllDescAsc, sAllDescDesc,
  sBegin, sBeginRead, sCommit, sSavepoint, sRelease, sGroupSavepoint, sDataVersion,
  sMaxId, sStmtCount = sMaxId + kKindCount
};

// The largest id of each kind's table.
const char* const kMaxId[kKindCount] = {
    "SELECT 1", "SELECT max(id) FROM ellipsoids", "SELECT max(id) FROM transformation_sets",
    "SELECT max(id) FROM abstract_points", "SELECT max(fid) FROM points", "SELECT max(id) FROM features",
    "SELECT max(id) FROM code_groups", "SELECT max(id) FROM code_descriptors",
    "SELECT max(id) FROM code_instances"};

}  // namespace

DatabaseImpl::DatabaseImpl(const std::string& path, int mode) : path_(path), readOnly_(mode == kOpenReadOnly) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && mode != kOpenReadWriteCreate) {
    Fail(DbErrorC::kNoSuchDatabase, "job database: no database " + path);
  }
  if (exists && !S_ISREG(st.st_mode)) Fail(DbErrorC::kCannotOpen, "job database: not a file: " + path);
  const bool fresh = !exists || st.st_size == 0;
  // An existing file is checked through a read-only connection first: a foreign SQLite file
  // or GeoPackage is refused before anything (the journal mode included) is changed in it.
  if (!fresh && !readOnly_) CheckJobDatabase(SQLITE_OPEN_READONLY);
  db_ = OpenConnection(readOnly_ ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  stmts_.resize(sStmtCount);
  multi_.resize(sWriteEnd);
  try {
    sqlite3_busy_timeout(db_, 5000);
    if (readOnly_ && !IsJobDatabase(db_)) Fail(DbErrorC::kNotJobDatabase, "job database: not a job database: " + path);
    if (!readOnly_) {
      // Write-ahead log without a sync per commit: a commit costs a few microseconds, so
      // one transaction per object stays cheap; a crash may lose the last commits, never
      // corrupt the file.
      jobdb::Exec(db_, "PRAGMA journal_mode = WAL");
      jobdb::Exec(db_, "PRAGMA synchronous = NORMAL");
      // Fewer, larger WAL checkpoints (each ends in a sync): 16 MB between them.
      jobdb::Exec(db_, "PRAGMA wal_autocheckpoint = 4096");
      // The group savepoint's sub-journal in memory (it holds each page a group changes once).
      jobdb::Exec(db_, "PRAGMA temp_store = MEMORY");
      if (fresh) jobdb::CreateSchema(db_);
    }
  } catch (...) {
    multi_.clear();
    stmts_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

sqlite3* DatabaseImpl::OpenConnection(int flags) const {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string m = "job database: cannot open " + path_ + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    Fail(DbErrorC::kCannotOpen, m);
  }
  return db;
}

bool DatabaseImpl::IsJobDatabase(sqlite3* db) {
  try {
    return jobdb::IsJobDatabase(db);
  } catch (const DbErrorC&) {  // not an SQLite file at all ("file is not a database")
    return false;
  }
}

void DatabaseImpl::CheckJobDatabase(int flags) const {
  sqlite3* db = OpenConnection(flags);
  sqlite3_busy_timeout(db, 5000);
  const bool ok = IsJobDatabase(db);
  sqlite3_close(db);
  if (!ok) Fail(DbErrorC::kNotJobDatabase, "job database: not a job database: " + path_);
}

DatabaseImpl::~DatabaseImpl() {
  if (active_) {
    try {
      SqlRollback(false);
    } catch (...) {  // the connection is closed below either way
    }
    active_->active_ = false;
    active_ = nullptr;
  }
  try {
    EndGroup();
  } catch (...) {  // Close reports through CommitPending; a destructor must not throw
  }
  DropAll();
  multi_.clear();
  stmts_.clear();
  sqlite3_close(db_);
}

Stmt& DatabaseImpl::S(int which, const char* sql) {
  auto& p = stmts_[static_cast<std::size_t>(which)];
  if (!p) p = std::make_unique<Stmt>(db_, sql);
  // Writes of a grouped transaction are recorded (see Commit): the redo log of its group. The
  // inserts of points and code instances only go to the log; they run, many rows a statement,
  // before any other statement does (Drain). A statement that runs at once is therefore taken
  // through S() after the deferred ones it follows.
  const bool record = recording_ && which < sWriteEnd;
  const bool defer = record && Deferred(which);
  if (defer) {
    if (pending_ == kNone) pending_ = groupRedo_.size();
  } else if (pending_ != kNone) {
    Drain();
  }
  p->Record(record ? &groupRedo_ : nullptr, static_cast<std::uint16_t>(which), defer);
  return p->Use();
}

bool DatabaseImpl::Deferred(int which) { return which == sApInsert || which == sTpInsert || which == sInstInsert; }

// The multi-row form of a deferred insert (kBatchRows value lists), made on first use.
Stmt* DatabaseImpl::Multi(std::uint16_t tag, int& rows) {
  rows = kBatchRows;
  if (tag >= multi_.size() || !Deferred(tag) || !stmts_[tag]) return nullptr;
  auto& m = multi_[tag];
  if (!m.tried) {
    m.tried = true;
    const std::string sql =
        jobdb::MultiRowInsert(sqlite3_sql(stmts_[tag]->Raw()), stmts_[tag]->ParameterCount(), kBatchRows);
    if (!sql.empty()) m.stmt = std::make_unique<Stmt>(db_, sql.c_str());
  }
  return m.stmt.get();
}

// Replays recorded writes through the statements of this database.
struct DatabaseImpl::ReplayerC final : jobdb::ReplayTargetC {
  ReplayerC(DatabaseImpl& db, bool deferredOnly) : d(db), only(deferredOnly) {
    // The largest id of each table the deferred inserts go to, as SQLite holds it now.
    for (std::size_t t = 0; t < std::size(kTables); ++t) {
      Stmt& s = d.S(sMaxId + kTables[t], kMaxId[kTables[t]]);
      max[t] = s.Step() ? s.Int(0) : 0;
      s.Use();
    }
  }
  Stmt& Single(std::uint16_t tag) override {
    auto& p = d.stmts_[tag];
    if (!p) Fail(DbErrorC::kStorage, "job database: " + d.path_ + ": damaged redo log");
    p->Record(nullptr, 0);
    return *p;
  }
  Stmt* Batch(std::uint16_t tag, int& rows) override { return d.Multi(tag, rows); }
  bool Wanted(std::uint16_t tag) override { return !only || Deferred(tag); }
  // The id is the last parameter of each of these inserts.
  int RowId(std::uint16_t tag, std::int64_t*& largest) override {
    switch (tag) {
      case sApInsert: largest = &max[0]; return 3;
      case sTpInsert: largest = &max[1]; return 16;
      case sInstInsert: largest = &max[2]; return 5;
      default: return 0;
    }
  }
  static constexpr int kTables[] = {kAbstractPoint, kTechnicalPoint, kCodeInstance};
  DatabaseImpl& d;
  bool only;
  std::int64_t max[std::size(kTables)] = {};
};

// --- transactions ------------------------------------------------------------------------------

// Transactions. Without a commit interval each transaction is one SQLite transaction
// (BEGIN IMMEDIATE ... COMMIT). A checkpoint is a savepoint inside it, not a commit of its
// own: a coded point takes two checkpoints and a commit, and three WAL commits per point
// ran at 10 600 points a second against 29 000 with one.
//
// Object ids are taken inside the write transaction: BEGIN IMMEDIATE holds the write lock, and
// when another connection committed since (PRAGMA data_version), the next ids are read again,
// so that two writers on one job never hand out one id twice.
//
// With a commit interval of N ms (parameter "CommitInterval"), transactions are held in one
// SQLite transaction, the group, that ends (COMMIT) when a transaction commits N ms or more
// after the group began or once the group's redo log holds kGroupRedo bytes (a log that stays
// small stays in the processor's caches: 1 MB groups ran 4 % faster than 50 ms ones of 11 MB),
// at CommitPending and at Close. The writes of the group's committed
// transactions are kept as a redo log (the statements with their values, see Stmt::Record).
// A rollback returns to the group's savepoint (jobdb_group, opened with the group, so that
// SQLite keeps the write lock and copies each page once a group, not once a transaction) and
// runs the redo log again: it touches nothing but its own rows, and a transaction costs no
// savepoint of its own (a savepoint per coded point made SQLite copy every page it touched to
// its sub-journal: 200 000 points ran at 104 000 a second against 150 000 without). Every
// error ends the group at once, so that what was committed before it is written; when SQLite
// abandoned the group (its automatic rollback on an I/O error or a full disk), the redo log
// is run again in a new SQLite transaction: only the transaction that met the error is lost.
// A transaction whose redo log outgrows kMaxRedo (a large terrain model) is not recorded and
// ends its group when it commits (a rollback of it loses its checkpointed work too).
//
// The inserts of points and code instances (three rows a coded point) are deferred: they only
// go to the redo log, and run from it, kBatchRows rows an INSERT, before any other statement
// runs, when a transaction stops being recorded and when the group commits (Drain). A
// transaction rolled back before its inserts ran costs no SQL at all; otherwise SQLite returns
// to the group's savepoint and the log runs again, as for any other write. The redo log is
// thus the only copy of those values, and a point costs no statement of its own.
void DatabaseImpl::Begin(DbTransactionC* txn) {
  if (active_ == txn) return;
  if (active_) Fail(DbErrorC::kTransactionActive, "job database: another transaction is active");
  if (held_ && sqlite3_get_autocommit(db_)) EndGroup();  // SQLite abandoned the group
  if (readOnly_) {
    S(sBeginRead, "BEGIN").Run();
    CheckDataVersion();
  } else if (sqlite3_get_autocommit(db_)) {
    S(sBegin, "BEGIN IMMEDIATE").Run();
    try {
      if (Grouped()) {
        S(sGroupSavepoint, "SAVEPOINT jobdb_group").Run();
        held_ = true;
        heldSince_ = std::chrono::steady_clock::now();
        groupRedo_.clear();
        pending_ = kNone;
        unsynced_ = false;
      }
      CheckDataVersion();
      ReloadIds();
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      held_ = false;
      throw;
    }
  }
  active_ = txn;
  checkpointed_ = false;
  checkpointPending_ = false;
  txnWrote_ = false;
  recording_ = Grouped();
  txnStart_ = checkpointRedo_ = groupRedo_.size();
  txn->active_ = true;
}

// The next id of each kind, read again when another connection committed since they were
// last read (or never read): inside the write transaction, under its lock.
void DatabaseImpl::ReloadIds() {
  if (dataVersion_ == idsVersion_) return;
  for (std::size_t k = 0; k < kKindCount; ++k) {
    Stmt& s = S(sMaxId + static_cast<int>(k), kMaxId[k]);
    const std::int64_t stored = (s.Step() ? s.Int(0) : 0) + 1;
    nextId_[k] = std::max(nextId_[k], stored);
    s.Use();
  }
  idsVersion_ = dataVersion_;
}

bool DatabaseImpl::Grouped() const { return commitIntervalMs_ > 0 && !readOnly_; }

// The checkpoint's savepoint is opened only before the first write that follows it (in Flush):
// a checkpoint right before a commit, the common case, costs nothing in SQLite.
void DatabaseImpl::Checkpoint(DbTransactionC* txn) {
  if (active_ != txn) Fail(DbErrorC::kNoTransaction, "job database: transaction not active");
  try {
    Flush();
  } catch (...) {
    Rollback(txn, true);
    throw;
  }
  checkpointPending_ = true;
  checkpointRedo_ = groupRedo_.size();
  created_.clear();
}

void DatabaseImpl::Commit(DbTransactionC* txn) {
  if (active_ != txn) Fail(DbErrorC::kNoTransaction, "job database: transaction not active");
  try {
    Flush();
  } catch (...) {
    Rollback(txn, true);
    throw;
  }
  if (Grouped()) {
    std::string failure;
    {
      const bool overflow = !recording_;
      const std::size_t mark = txnStart_;
      const bool due = std::chrono::steady_clock::now() - heldSince_ >= std::chrono::milliseconds(commitIntervalMs_);
      if (overflow || due || groupRedo_.size() > kGroupRedo) {
        if (CommitGroup()) {
          held_ = false;
          groupRedo_.clear();
        } else {
          failure = sqlite3_errmsg(db_);
          groupRedo_.resize(mark);  // this transaction is the one that failed
          // SQLite may hold its writes: the group goes back to its savepoint and is run again.
          pending_ = kNone;
          unsynced_ = true;
        }
      }
    }
    if (!failure.empty()) {
      // The transaction is lost; the group before it is kept (written again if need be).
      txnWrote_ = false;
      checkpointed_ = false;
      checkpointPending_ = false;
      recording_ = false;
      Rollback(txn, true);
      Fail(DbErrorC::kStorage, "job database: " + path_ + ": commit: " + failure);
    }
  } else {
    try {
      WriteExtents();
      S(sCommit, "COMMIT").Run();
      ExtentsCommitted();
    } catch (...) {
      Rollback(txn, true);
      throw;
    }
  }
  txn->active_ = false;
  active_ = nullptr;
  checkpointed_ = false;
  checkpointPending_ = false;
  txnWrote_ = false;
  recording_ = false;
  EndTransaction(true);
}

// The layers' extents in gpkg_contents, widened by what this connection wrote since the last
// SQLite commit: written right before each COMMIT (an UPDATE a layer that changed).
void DatabaseImpl::WriteExtents() {
  static const char* const kLayer[kLayerCount] = {"points", "line_work", "parcels", "tin_triangles"};
  for (int k = 0; k < kLayerCount; ++k) {
    LayerExtent& e = extents_[k];
    if (!e.changed) continue;
    S(sExtent,
      "UPDATE gpkg_contents SET min_x = min(coalesce(min_x, ?1), ?1), min_y = min(coalesce(min_y, ?2), ?2), "
      "max_x = max(coalesce(max_x, ?3), ?3), max_y = max(coalesce(max_y, ?4), ?4), "
      "last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE table_name = ?5")
        .Bind(1, e.minX).Bind(2, e.minY).Bind(3, e.maxX).Bind(4, e.maxY).Bind(5, std::string_view(kLayer[k]))
        .Run();
  }
  // Kept until the COMMIT succeeded: a group written again writes them again.
}

void DatabaseImpl::ExtentsCommitted() {
  for (LayerExtent& e : extents_) e = LayerExtent{};
}

void DatabaseImpl::CommitPending() {
  if (active_) return;
  EndGroup();
}

// Ends the group: COMMIT of the held SQLite transaction, or, when SQLite abandoned it or the
// COMMIT fails, the group's redo log run again in a new transaction. Throws when that fails
// too (the group's work could not be written).
void DatabaseImpl::EndGroup() {
  if (!held_) return;
  held_ = false;
  recording_ = false;
  if (!sqlite3_get_autocommit(db_)) {
    if (CommitGroup()) {
      groupRedo_.clear();  // keeps its capacity for the next group
      return;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  pending_ = kNone;
  unsynced_ = false;
  if (groupRedo_.empty()) return;
  InvalidateDescriptorCache();
  try {
    S(sBegin, "BEGIN IMMEDIATE").Run();
    Replay(groupRedo_, false);
    WriteExtents();
    S(sCommit, "COMMIT").Run();
    ExtentsCommitted();
    groupRedo_.clear();
  } catch (const DbErrorC& error) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    groupRedo_.clear();
    Fail(DbErrorC::kStorage, std::string(error.GetErrorString()) +
                                 " (the transactions committed in the last " + std::to_string(commitIntervalMs_) +
                                 " ms could not be written)");
  }
}

// Runs recorded writes again (the group's, after a rollback to its savepoint or SQLite's own),
// or only the deferred ones (Drain).
void DatabaseImpl::Replay(std::string_view redo, bool deferredOnly) {
  ReplayerC target(*this, deferredOnly);
  if (!jobdb::ReplayLog(redo, target)) Fail(DbErrorC::kStorage, "job database: " + path_ + ": damaged redo log");
}

// Runs the deferred inserts recorded since pending_. A failure leaves SQLite holding part of
// them (unsynced_: the group returns to its savepoint before the log runs again).
void DatabaseImpl::Drain() {
  if (pending_ == kNone) return;
  const std::size_t from = pending_;
  pending_ = kNone;
  try {
    Replay(std::string_view(groupRedo_).substr(from), true);
  } catch (...) {
    unsynced_ = true;
    throw;
  }
}

// Makes the held group's SQLite transaction hold exactly what the redo log records.
void DatabaseImpl::SyncGroup() {
  if (!unsynced_) {
    Drain();
    return;
  }
  pending_ = kNone;
  if (sqlite3_exec(db_, "ROLLBACK TO jobdb_group", nullptr, nullptr, nullptr) != SQLITE_OK) {
    jobdb::FailSqlite(db_, "rollback");
  }
  Replay(groupRedo_, false);  // on failure still unsynced_
  unsynced_ = false;
}

// The deferred inserts, the extents and the COMMIT of the held group; false (SQLite's message
// in hand) on failure.
bool DatabaseImpl::CommitGroup() {
  const bool was = recording_;
  recording_ = false;  // the extents are written again with the group, not recorded
  try {
    SyncGroup();
    WriteExtents();
  } catch (const DbErrorC&) {
    recording_ = was;
    return false;
  }
  recording_ = was;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    unsynced_ = true;  // if SQLite still holds the group, it holds the failed commit's writes
    return false;
  }
  ExtentsCommitted();
  return true;
}

void DatabaseImpl::SetCommitInterval(int ms) {
  if (active_) Fail(DbErrorC::kTransactionActive, "job database: commit interval changed inside a transaction");
  EndGroup();
  commitIntervalMs_ = ms > 0 ? ms : 0;
}

void DatabaseImpl::Rollback(DbTransactionC* txn, bool failed) {
  if (active_ != txn) return;
  InvalidateDescriptorCache();
  std::string failure;
  try {
    SqlRollback(failed);
  } catch (const DbErrorC& error) {
    failure = error.GetErrorString();
  }
  DiscardChanges();
  txn->active_ = false;
  active_ = nullptr;
  checkpointed_ = false;
  checkpointPending_ = false;
  txnWrote_ = false;
  recording_ = false;
  EndTransaction(false);
  if (!failure.empty()) Fail(DbErrorC::kStorage, failure);
}

// Undoes the active transaction in SQLite: back to its last checkpoint (whose work is kept and
// committed) or to its beginning. Grouped, after a failure the group then ends, so that every
// transaction committed before is written (see Begin).
void DatabaseImpl::SqlRollback(bool failed) {
  // Nothing written since the last checkpoint: everything written is kept.
  const bool keepAll = checkpointPending_;
  auto exec = [this](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  if (Grouped()) {
    // The redo log keeps only what stays of the transaction, whether SQLite still holds the
    // group or abandoned it (then the whole log is written again). What of the transaction
    // stays: everything (nothing written since its checkpoint), its work up to the checkpoint
    // (the redo log up to checkpointRedo_), or nothing. The transaction's writes are the end of
    // the group's redo log, from txnStart_ on.
    if (!keepAll && txnWrote_) {
      const std::size_t cut = recording_ ? checkpointRedo_ : txnStart_;
      // SQLite holds the writes past the cut unless all of them are deferred ones that did not
      // run yet (from pending_ on): then taking them out of the log undoes them.
      const bool ran = unsynced_ || !recording_ || (groupRedo_.size() > cut && (pending_ == kNone || pending_ > cut));
      groupRedo_.resize(cut);
      if (pending_ != kNone && pending_ >= cut) pending_ = kNone;
      if (ran) unsynced_ = true;
    }
    if (!sqlite3_get_autocommit(db_) && unsynced_) {
      try {
        SyncGroup();
      } catch (const DbErrorC&) {
        exec("ROLLBACK");  // the group is written again from its redo log
      }
    }
    if (failed || sqlite3_get_autocommit(db_)) EndGroup();
    return;
  }
  if (sqlite3_get_autocommit(db_)) return;
  const char* sql = keepAll ? "COMMIT" : checkpointed_ ? "ROLLBACK TO jobdb_checkpoint; COMMIT" : nullptr;
  if (sql && exec(sql)) return;
  exec("ROLLBACK");
}

void DatabaseImpl::Drop(std::vector<DbObjectC*>& list) {
  // Take a reference to each first, so that one object's destructor releasing another cannot
  // delete it while it is still in the list; the last Release deletes it.
  for (DbObjectC* o : list) {
    o->AddRef();
    if (!o->detached_) Forget(o);
    o->detached_ = true;
    o->listed_ = false;
  }
  for (DbObjectC* o : list) o->Release();
  list.clear();
}

void DatabaseImpl::DiscardChanges() {
  std::vector<DbObjectC*> victims;
  for (DbObjectC* o : created_) victims.push_back(o);
  for (DbObjectC* o : dirty_) victims.push_back(o);
  std::sort(victims.begin(), victims.end());
  victims.erase(std::unique(victims.begin(), victims.end()), victims.end());
  std::erase_if(victims, [](DbObjectC* o) { return o->detached_; });
  for (DbObjectC* o : victims) o->dirty_ = false;
  dirty_.clear();
  created_.clear();
  Drop(victims);
}

void DatabaseImpl::EndTransaction(bool) {
  created_.clear();
  // Objects of this transaction leave memory once nothing refers to them: newest first, and
  // each marked to go at its last Release, so that references held by other objects cascade.
  // The two lists trade places (keeping their capacity: no allocation per transaction).
  std::vector<DbObjectC*>& list = ending_;
  list.clear();
  list.swap(touched_);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    DbObjectC* o = *it;
    o->listed_ = false;
    if (o->detached_ || o->dirty_) {
      if (o->dirty_) {  // modified outside any transaction: stays for the next commit
        o->listed_ = true;
        touched_.push_back(o);
      }
      continue;
    }
    o->evictOnZero_ = true;
    const bool survives = o->refs_ > 0;
    o->AddRef();
    o->Release();  // deletes it when no reference is left
    if (survives && !Indexed(o->objectKind_)) unindexed_.insert(o);
  }
  list.clear();
}

void DatabaseImpl::DropAll() {
  InvalidateDescriptorCache();
  std::vector<DbObjectC*> all(unindexed_.begin(), unindexed_.end());
  for (auto& m : cache_) {
    for (auto& [id, o] : m) all.push_back(o);
  }
  all.insert(all.end(), touched_.begin(), touched_.end());
  all.insert(all.end(), dirty_.begin(), dirty_.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::erase_if(all, [](DbObjectC* o) { return o->detached_; });
  dirty_.clear();
  created_.clear();
  touched_.clear();
  for (DbObjectC* o : all) o->dirty_ = false;
  Drop(all);
}

// --- identity map ------------------------------------------------------------------------------
// Only the kinds that are looked up by id (the job, features, code groups and descriptors) are
// in the map by id; the others (points, code instances, ellipsoids, transformation sets: most
// of the objects an import makes, each gone with its transaction) are listed only when they
// outlive their transaction (unindexed_), so that Close can detach them: a map entry made and
// erased per object was 3 % of a coded point's instructions.

bool DatabaseImpl::Indexed(std::uint32_t kind) {
  return kind == kJob || kind == kFeature || kind == kCodeGroup || kind == kCodeDescriptor;
}

DbObjectC* DatabaseImpl::Cached(ObjectKindT kind, std::int64_t id) {
  auto& m = cache_[kind];
  auto it = m.find(id);
  if (it == m.end()) return nullptr;
  DbObjectC* o = it->second;
  o->evictOnZero_ = false;
  if (!o->listed_) {
    o->listed_ = true;
    touched_.push_back(o);
  }
  return o;
}

void DatabaseImpl::Remember(DbObjectC* obj, ObjectKindT kind, std::int64_t id) {
  obj->owner_ = this;
  obj->id_ = id;
  obj->objectKind_ = kind;
  if (Indexed(kind)) cache_[kind][id] = obj;
  obj->listed_ = true;
  touched_.push_back(obj);
}

void DatabaseImpl::Forget(DbObjectC* obj) {
  if (Indexed(obj->objectKind_)) {
    auto& m = cache_[obj->objectKind_];
    auto it = m.find(obj->id_);
    if (it != m.end() && it->second == obj) m.erase(it);
  } else if (!unindexed_.empty()) {
    unindexed_.erase(obj);
  }
  if (obj->listed_) std::erase(touched_, obj);
  obj->listed_ = false;
}

void DatabaseImpl::Adopt(DbObjectC* obj, ObjectKindT kind) {
  if (readOnly_) Fail(DbErrorC::kReadOnly, "job database: opened read-only");
  if (!active_) Fail(DbErrorC::kNoTransaction, "job database: object created outside a transaction");
  Remember(obj, kind, nextId_[kind]++);
  obj->isNew_ = true;
  created_.push_back(obj);
  MarkDirty(obj);
  if (kind == kCodeDescriptor) Retain(obj);
}

void DatabaseImpl::MarkDirty(DbObjectC* obj) {
  obj->evictOnZero_ = false;  // in use again: stays until the end of this transaction
  if (obj->dirty_) return;
  if (obj->objectKind_ == kCodeDescriptor) descriptorFinds_.clear();
  obj->dirty_ = true;
  dirty_.push_back(obj);
  if (!obj->listed_) {
    obj->listed_ = true;
    touched_.push_back(obj);
  }
}

void DatabaseImpl::Flush() {
  if (dirty_.empty()) return;
  if (readOnly_) Fail(DbErrorC::kReadOnly, "job database: opened read-only");
  if (sqlite3_get_autocommit(db_)) Fail(DbErrorC::kNoTransaction, "job database: write outside a transaction");
  txnWrote_ = true;
  if (checkpointPending_ && Grouped()) {
    checkpointPending_ = false;  // grouped, the redo log marks the checkpoint (checkpointRedo_)
  } else if (checkpointPending_) {  // the first write after a checkpoint: mark the checkpoint
    if (checkpointed_) S(sRelease, "RELEASE jobdb_checkpoint").Run();
    S(sSavepoint, "SAVEPOINT jobdb_checkpoint").Run();
    checkpointed_ = true;
    checkpointPending_ = false;
  }
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    DbObjectC* o = dirty_[i];
    if (o->detached_) continue;
    FlushOne(o);
    CheckRedo();
  }
  for (DbObjectC* o : dirty_) {
    o->dirty_ = false;
    o->isNew_ = false;
  }
  dirty_.clear();
}

// A transaction whose redo log outgrows kMaxRedo is no longer recorded (see Begin).
void DatabaseImpl::CheckRedo() {
  if (!recording_ || groupRedo_.size() - txnStart_ <= kMaxRedo) return;
  StopRecording();
}

// The active transaction is no longer recorded: its part of the redo log goes, with the room
// it took (up to kMaxRedo, not kept for the rest of the run).
void DatabaseImpl::StopRecording() {
  Drain();  // the transaction goes on in SQLite alone: what it deferred runs first
  recording_ = false;
  groupRedo_.resize(txnStart_);
  groupRedo_.shrink_to_fit();
  for (auto& st : stmts_) {
    if (st) st->Record(nullptr, 0);
  }
}

void DatabaseImpl::FlushOne(DbObjectC* o) {
  switch (o->objectKind_) {
    case kJob: FlushJob(static_cast<DbJobC*>(o)); break;
    case kEllipsoid: FlushEllipsoid(static_cast<DbEllipsoidC*>(o)); break;
    case kTransformationSet: FlushTransformationSet(static_cast<DbTransformationSetC*>(o)); break;
    case kAbstractPoint: FlushAbstractPoint(static_cast<DbAbstractPointC*>(o)); break;
    case kTechnicalPoint: FlushTechnicalPoint(static_cast<DbTechnicalPointC*>(o)); break;
    case kFeature: FlushFeature(static_cast<DbFeatureC*>(o)); break;
    case kCodeGroup: FlushCodeGroup(static_cast<DbCodeGroupC*>(o)); break;
    case kCodeDescriptor: FlushCodeDescriptor(static_cast<DbCodeDescriptorC*>(o)); break;
    case kCodeInstance: FlushCodeInstance(static_cast<DbCodeInstanceC*>(o)); break;
    default: break;
  }
}

// --- job -----------------------------------------------------------------------------------------

DbJobC* DatabaseImpl::Job() {
  if (auto* o = Cached(kJob, 1)) return static_cast<DbJobC*>(o);
  Stmt& s = S(sJobLoad,
              "SELECT name, creator, client, comment, kind, sub_kind, averaging_mode, avg_limit_pos, "
              "avg_limit_hgt, abs_diff_easting, abs_diff_northing, abs_diff_height, abs_diff_cartesian_x, "
              "abs_diff_cartesian_y, abs_diff_cartesian_z, datum_for_averaging, status FROM job WHERE id = 1");
  jobdb::Finish finish(s);
  if (!s.Step()) Fail(DbErrorC::kNotJobDatabase, "job database: the job is missing in " + path_);
  auto job = std::make_unique<DbJobC>();
  job->name_ = StringC::FromUtf8(s.Text(0));
  job->creator_ = StringC::FromUtf8(s.Text(1));
  job->client_ = StringC::FromUtf8(s.Text(2));
  job->comment_ = StringC::FromUtf8(s.Text(3));
  job->kind_ = static_cast<std::int32_t>(s.Int(4));
  job->subKind_ = static_cast<std::int32_t>(s.Int(5));
  job->averagingMode_ = static_cast<std::int32_t>(s.Int(6));
  job->avgLimitPos_ = static_cast<float>(s.Real(7));
  job->avgLimitHgt_ = static_cast<float>(s.Real(8));
  for (int i = 0; i < 6; ++i) job->absDiff_[i] = static_cast<float>(s.Real(9 + i));
  job->datumForAveraging_ = static_cast<std::uint32_t>(s.Int(15));
  job->status_ = static_cast<std::uint32_t>(s.Int(16));
  Remember(job.get(), kJob, 1);
  return job.release();
}

void DatabaseImpl::FlushJob(DbJobC* o) {
  Stmt& s = S(sJobUpdate,
              "UPDATE job SET name = ?1, creator = ?2, client = ?3, comment = ?4, kind = ?5, sub_kind = ?6, "
              "averaging_mode = ?7, avg_limit_pos = ?8, avg_limit_hgt = ?9, abs_diff_easting = ?10, "
              "abs_diff_northing = ?11, abs_diff_height = ?12, abs_diff_cartesian_x = ?13, "
              "abs_diff_cartesian_y = ?14, abs_diff_cartesian_z = ?15, datum_for_averaging = ?16, "
              "status = ?17 WHERE id = 1");
  s.Bind(1, o->name_).Bind(2, o->creator_).Bind(3, o->client_).Bind(4, o->comment_);
  s.Bind(5, o->kind_).Bind(6, o->subKind_).Bind(7, o->averagingMode_);
  s.Bind(8, static_cast<double>(o->avgLimitPos_)).Bind(9, static_cast<double>(o->avgLimitHgt_));
  for (int i = 0; i < 6; ++i) s.Bind(10 + i, static_cast<double>(o->absDiff_[i]));
  s.Bind(16, o->datumForAveraging_).Bind(17, o->status_);
  s.Run();
}

// --- ellipsoid, transformation set, points ----------------------------------------------------

void DatabaseImpl::FlushEllipsoid(DbEllipsoidC* o) {
  Stmt& s = o->isNew_ ? S(sEllInsert, "INSERT INTO ellipsoids (name, semi_major_axis, flattening, status, id) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5)")
                      : S(sEllUpdate, "UPDATE ellipsoids SET name = ?1, semi_major_axis = ?2, flattening = ?3, "
                                      "status = ?4 WHERE id = ?5");
  s.Bind(1, o->name_).Bind(2, o->semiMajorAxis_).Bind(3, o->flattening_).Bind(4, o->status_).Bind(5, o->id_);
  s.Run();
}

void DatabaseImpl::FlushTransformationSet(DbTransformationSetC* o) {
  if (o->ellipsoid_) o->ellipsoidId_ = o->ellipsoid_->GetObjectId();
  Stmt& s = o->isNew_ ? S(sTsInsert, "INSERT INTO transformation_sets (kind, name, target_datum, ellipsoid_id, "
                                     "status, id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                      : S(sTsUpdate, "UPDATE transformation_sets SET kind = ?1, name = ?2, target_datum = ?3, "
                                     "ellipsoid_id = ?4, status = ?5 WHERE id = ?6");
  s.Bind(1, o->kind_).Bind(2, o->name_).Bind(3, o->targetDatum_);
  if (o->ellipsoidId_) s.Bind(4, o->ellipsoidId_); else s.BindNull(4);
  s.Bind(5, o->status_).Bind(6, o->id_);
  s.Run();
}

void DatabaseImpl::FlushAbstractPoint(DbAbstractPointC* o) {
  Stmt& s = o->isNew_ ? S(sApInsert, "INSERT INTO abstract_points (point_id, status, id) VALUES (?1, ?2, ?3)")
                      : S(sApUpdate, "UPDATE abstract_points SET point_id = ?1, status = ?2 WHERE id = ?3");
  s.Bind(1, o->pointId_).Bind(2, o->status_).Bind(3, o->id_);
  s.Run();
}

void DatabaseImpl::FlushTechnicalPoint(DbTechnicalPointC* o) {
  if (o->abstractPoint_) o->abstractPointId_ = o->abstractPoint_->GetObjectId();
  const SDI::PositionC& p = o->position_;
  const SDI::CoordinatePointC& c = p.GetCoords();
  // The layer's geometry in easting/northing order: ord2 is x, ord1 is y.
  const bool plan = std::isfinite(c.GetOrd1()) && std::isfinite(c.GetOrd2());
  if (plan) {
    jobdb::gpkg::PointBlob(blob_, c.GetOrd2(), c.GetOrd1(), c.GetOrd3(), std::isfinite(c.GetOrd3()));
    extents_[kLayerPoints].Add(c.GetOrd2(), c.GetOrd1());
  } else {
    blob_.clear();
  }
  Stmt& s = o->isNew_
                ? S(sTpInsert,
                    "INSERT INTO points (geom, abstract_point_id, point_id, ord1, ord2, ord3, system_kind, "
                    "height_kind, source_pos, source_hgt, sub_class, instrument_group, coordinate_class, "
                    "time_stamp, status, fid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                    "?14, ?15, ?16)")
                : S(sTpUpdate,
                    "UPDATE points SET geom = ?1, abstract_point_id = ?2, point_id = coalesce(?3, point_id), "
                    "ord1 = ?4, ord2 = ?5, ord3 = ?6, system_kind = ?7, height_kind = ?8, source_pos = ?9, "
                    "source_hgt = ?10, sub_class = ?11, instrument_group = ?12, coordinate_class = ?13, "
                    "time_stamp = ?14, status = ?15 WHERE fid = ?16");
  s.BindBlobInPlace(1, blob_);
  if (o->abstractPointId_) s.Bind(2, o->abstractPointId_); else s.BindNull(2);
  if (o->abstractPoint_) s.Bind(3, o->abstractPoint_->pointId_); else s.BindNull(3);
  s.Bind(4, c.GetOrd1()).Bind(5, c.GetOrd2()).Bind(6, c.GetOrd3());
  s.Bind(7, p.GetCRS().GetSystemKind()).Bind(8, p.GetCRS().GetHeightKind());
  s.Bind(9, p.GetCoordinateSourcePos()).Bind(10, p.GetCoordinateSourceHgt());
  s.Bind(11, p.GetCoordinateSubClass()).Bind(12, p.GetInstrumentGroup());
  s.Bind(13, o->coordinateClass_).Bind(14, o->timeStamp_).Bind(15, o->status_).Bind(16, o->id_);
  s.Run();
}

// --- features --------------------------------------------------------------------------------

namespace {

std::int32_t KindOf(const GMP::RefCountPtrC<GMP::GeometryC>& g) {
  return g ? static_cast<std::int32_t>(g->GetGeometryKind()) : 0;
}

const GMP::Polyline2DC* SegmentsOf(const GMP::GeometryC* g) {
  if (!g) return nullptr;
  if (g->GetGeometryKind() == GMP::GeometryKindT::polyline) return static_cast<const GMP::Polyline2DC*>(g);
  if (g->GetGeometryKind() == GMP::GeometryKindT::area) return &static_cast<const GMP::Area2DC*>(g)->GetBoundary();
  return nullptr;
}

jobdb::gpkg::XYZ P(const GMP::Point3DC& p) { return {p.GetX(), p.GetY(), p.GetZ()}; }

bool Near(const jobdb::gpkg::XYZ& a, const jobdb::gpkg::XYZ& b) {
  return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6;
}

double Area2(const std::vector<jobdb::gpkg::XYZ>& r) {
  double s = 0.0;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) s += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return std::fabs(s);
}

// The ring drawn for an area: parcel boundaries list their lines in any order and direction,
// so the densified segments are chained end to start (a segment is reversed where its end
// meets the chain) into rings; the largest one, closed, is the polygon's ring. Boundaries of
// more than kChainedBoundary segments are taken in file order (the chaining is quadratic; see
// FileOrderRing, which makes that ring without holding it).
std::vector<jobdb::gpkg::XYZ> BoundaryRing(std::vector<std::vector<jobdb::gpkg::XYZ>>& pieces) {
  std::vector<jobdb::gpkg::XYZ> best;
  auto close = [](std::vector<jobdb::gpkg::XYZ>& r) {
    if (r.size() >= 3 && !Near(r.front(), r.back())) r.push_back(r.front());
    if (r.size() >= 2 && Near(r.front(), r.back())) r.back() = r.front();
  };
  auto append = [](std::vector<jobdb::gpkg::XYZ>& r, const std::vector<jobdb::gpkg::XYZ>& piece, bool reversed) {
    const std::size_t n = piece.size();
    for (std::size_t k = 0; k < n; ++k) {
      const auto& q = piece[reversed ? n - 1 - k : k];
      if (r.empty() || !Near(r.back(), q)) r.push_back(q);
    }
  };
  if (pieces.size() > kChainedBoundary) {
    for (const auto& pc : pieces) append(best, pc, false);
    close(best);
    return best;
  }
  std::vector<bool> used(pieces.size(), false);
  for (std::size_t first = 0; first < pieces.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::vector<jobdb::gpkg::XYZ> ring;
    append(ring, pieces[first], false);
    for (bool grown = true; grown && !(ring.size() > 2 && Near(ring.front(), ring.back()));) {
      grown = false;
      for (std::size_t i = first + 1; i < pieces.size(); ++i) {
        if (used[i]) continue;
        if (Near(pieces[i].front(), ring.back()) || Near(pieces[i].back(), ring.back())) {
          append(ring, pieces[i], !Near(pieces[i].front(), ring.back()));
          used[i] = true;
          grown = true;
          break;
        }
      }
    }
    close(ring);
    if (ring.size() >= 4 && (best.size() < 4 || Area2(ring) > Area2(best))) best.swap(ring);
  }
  return best;
}

}  // namespace

// The ring BoundaryRing makes of a long boundary, in two passes over its densified segments
// (their points in file order): Measure each point and EndMeasure, then a Writer writes the
// same points. A point near the last one kept is dropped; at the end the ring is closed (the
// first point again after the last, or in place of a last one near it). The ring is a polygon
// when it has at least 4 points; the points reach the layer's extent as the ring's do.
class DatabaseImpl::FileOrderRing {
 public:
  template <class Extent>
  void Measure(const jobdb::gpkg::XYZ& q, Extent&& extent) {
    if (kept_ > 0 && Near(last_, q)) return;
    if (kept_ > 0) Take(last_, extent); else first_ = q;
    last_ = q;
    ++kept_;
  }
  template <class Extent>
  void EndMeasure(Extent&& extent) {
    appendFirst_ = kept_ >= 3 && !Near(first_, last_);
    replaceLast_ = !appendFirst_ && kept_ >= 2 && Near(first_, last_);
    const std::size_t count = kept_ + (appendFirst_ ? 1 : 0);
    if (count < 4) return;  // no polygon: nothing reaches the extent
    if (!replaceLast_ && kept_ > 0) Take(last_, extent);
    for (const auto& q : held_) extent(q);
    held_.clear();
    polygon_ = true;
  }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(kept_ + (appendFirst_ ? 1 : 0)); }
  // Bytes of the polygon's blob; 0 when the ring is no polygon.
  std::size_t Bytes() const { return polygon_ ? jobdb::gpkg::PolygonBytes(Count()) : 0; }
  const jobdb::gpkg::Envelope& Box() const { return box_; }

  class Writer {
   public:
    explicit Writer(const FileOrderRing& ring) : ring_(ring) {}
    void Add(const jobdb::gpkg::XYZ& q, std::string& out) {
      if (kept_ > 0 && Near(last_, q)) return;
      last_ = q;
      ++kept_;
      jobdb::gpkg::AddXY(out, kept_ == ring_.kept_ && ring_.replaceLast_ ? ring_.first_ : q);
    }
    void Finish(std::string& out) {
      if (ring_.appendFirst_) jobdb::gpkg::AddXY(out, ring_.first_);
    }

   private:
    const FileOrderRing& ring_;
    std::size_t kept_ = 0;
    jobdb::gpkg::XYZ last_{};
  };

 private:
  // A point of the ring for certain: into the envelope, and into the extent once the ring is
  // known to be a polygon (the first points wait until four are kept).
  template <class Extent>
  void Take(const jobdb::gpkg::XYZ& q, Extent&& extent) {
    box_.Add(q);
    if (kept_ >= 4) {
      for (const auto& h : held_) extent(h);
      held_.clear();
      extent(q);
    } else {
      held_.push_back(q);
    }
  }
  std::size_t kept_ = 0;
  jobdb::gpkg::XYZ first_{}, last_{};
  bool appendFirst_ = false, replaceLast_ = false, polygon_ = false;
  jobdb::gpkg::Envelope box_;
  std::vector<jobdb::gpkg::XYZ> held_;
};

void DatabaseImpl::FlushFeature(DbFeatureC* o) {
  const std::int32_t kind = o->geometryLoaded_ ? KindOf(o->geometry_) : o->storedGeometryKind_;
  if (kind == static_cast<std::int32_t>(GMP::GeometryKindT::terrainModel)) {
    Stmt& d = S(sFeatDupTin, "SELECT 1 FROM features WHERE feature_id = ?1 AND geometry_kind = 3 AND id <> ?2 LIMIT 1");
    d.Bind(1, o->featureId_).Bind(2, o->id_);
    jobdb::Finish finish(d);
    if (d.Step()) {
      Fail(DbErrorC::kDuplicateFeature,
           "job database: a surface feature \"" + o->featureId_.ToUtf8() + "\" exists already");
    }
  }
  std::int64_t segments = 0, triangles = 0;
  if (o->geometryLoaded_) {
    if (const auto* pl = SegmentsOf(o->geometry_.get())) segments = pl->GetSegmentCount();
    if (auto* tm = GMP::AsTerrainModel(o->geometry_.get())) triangles = tm->GetTriangleCount();
  }
  const bool counts = o->geometryLoaded_;
  Stmt& s = o->isNew_
                ? S(sFeatInsert,
                    "INSERT INTO features (feature_id, feature_type, creation_time, modification_time, "
                    "stored_point_kind, line_style, line_thickness, colour, geometry_kind, segment_count, "
                    "triangle_count, status, id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, coalesce(?10, 0), "
                    "coalesce(?11, 0), ?12, ?13)")
                : S(sFeatUpdate,
                    "UPDATE features SET feature_id = ?1, feature_type = ?2, creation_time = ?3, "
                    "modification_time = ?4, stored_point_kind = ?5, line_style = ?6, line_thickness = ?7, "
                    "colour = ?8, geometry_kind = ?9, segment_count = coalesce(?10, segment_count), "
                    "triangle_count = coalesce(?11, triangle_count), status = ?12 WHERE id = ?13");
  s.Bind(1, o->featureId_).Bind(2, o->featureType_).Bind(3, o->creationTime_).Bind(4, o->modificationTime_);
  s.Bind(5, o->storedPointKind_).Bind(6, o->display_.GetLineStyle()).Bind(7, o->display_.GetLineThickness());
  s.Bind(8, o->display_.GetColour()).Bind(9, kind);
  if (counts) s.Bind(10, segments).Bind(11, triangles); else s.BindNull(10).BindNull(11);
  s.Bind(12, o->status_).Bind(13, o->id_);
  s.Run();
  o->storedGeometryKind_ = kind;
  if (o->geometryDirty_) {
    FlushFeatureGeometry(o);
    o->geometryDirty_ = false;
  }
}

void DatabaseImpl::FlushFeatureGeometry(DbFeatureC* o) {
  if (!o->isNew_) {
    for (auto [which, sql] : {std::pair{sSegDelete, "DELETE FROM feature_segments WHERE feature_ref = ?1"},
                              std::pair{sLineDelete, "DELETE FROM line_work WHERE feature_ref = ?1"},
                              std::pair{sParcelDelete, "DELETE FROM parcels WHERE feature_ref = ?1"},
                              std::pair{sTinDelete, "DELETE FROM tin_triangles WHERE feature_ref = ?1"}}) {
      S(which, sql).Bind(1, o->id_).Run();
    }
  }
  const GMP::GeometryC* g = o->geometry_.get();
  if (!g) return;
  if (const auto* tm = GMP::AsTerrainModel(const_cast<GMP::GeometryC*>(g))) {
    WriteTriangles(o, *tm);
    return;
  }
  const GMP::Polyline2DC* pl = SegmentsOf(g);
  if (!pl) return;
  const bool area = g->GetGeometryKind() == GMP::GeometryKindT::area;
  Stmt& seg = S(sSegInsert,
                "INSERT INTO feature_segments (feature_ref, seq, kind, from_e, from_n, from_h, to_e, to_n, to_h, "
                "radius, clockwise, center_e, center_n) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                "?12, ?13)");
  // A feature whose segment rows alone would outgrow the redo log is not recorded from the
  // start (a log grown to its cap first would take twice its size while it grows).
  const auto segmentCount = static_cast<std::size_t>(pl->GetSegmentCount());
  if (recording_ && groupRedo_.size() - txnStart_ + kMinRedoPerSegment * segmentCount > kMaxRedo) StopRecording();
  std::vector<std::vector<jobdb::gpkg::XYZ>> pieces;
  std::vector<GMP::Point3DC> dense;
  // A line's blob is made in two passes over its densified shape (see MultiLineShape): the
  // first, with the segment rows, measures it; the second writes it.
  jobdb::gpkg::MultiLineShape shape;
  // So is the ring of a long boundary (taken in file order).
  const bool longRing = area && segmentCount > kChainedBoundary;
  FileOrderRing longRingShape;
  for (int i = 0; i < pl->GetSegmentCount(); ++i) {
    const GMP::PolylineSegmentC sg = pl->GetSegment(i);
    const GMP::Point3DC& a = sg.GetFromPoint();
    const GMP::Point3DC& b = sg.GetToPoint();
    seg.Use().Bind(1, o->id_).Bind(2, static_cast<std::int64_t>(i));
    seg.Bind(4, a.GetX()).Bind(5, a.GetY()).Bind(6, a.GetZ()).Bind(7, b.GetX()).Bind(8, b.GetY()).Bind(9, b.GetZ());
    if (const GMP::CircularArcC* arc = sg.GetArc()) {
      seg.Bind(3, std::string_view("arc")).Bind(10, arc->GetRadius());
      seg.Bind(11, static_cast<std::int64_t>(arc->IsClockwise() ? 1 : 0));
      seg.Bind(12, arc->GetCenter().GetX()).Bind(13, arc->GetCenter().GetY());
    } else {
      seg.Bind(3, std::string_view("line")).BindNull(10).BindNull(11).BindNull(12).BindNull(13);
    }
    seg.Run();
    if (recording_ && groupRedo_.size() - txnStart_ > kMaxRedo) {
      seg.Record(nullptr, 0);
      CheckRedo();
    }
    dense.clear();
    sg.Densify(dense);
    if (longRing) {
      auto add = [this](const jobdb::gpkg::XYZ& q) { extents_[kLayerParcels].Add(q.x, q.y); };
      longRingShape.Measure(P(a), add);
      for (const auto& q : dense) longRingShape.Measure(P(q), add);
      continue;
    }
    if (area) {
      pieces.push_back({P(a)});
      for (const auto& q : dense) pieces.back().push_back(P(q));
      continue;
    }
    // Densified shape: a new run wherever a segment does not start where the last one ended.
    if (!shape.HasRun() || shape.Last().x != a.GetX() || shape.Last().y != a.GetY()) {
      shape.StartRun(P(a));
      extents_[kLayerLines].Add(a.GetX(), a.GetY());
    }
    for (const auto& q : dense) {
      shape.Add(P(q));
      extents_[kLayerLines].Add(q.GetX(), q.GetY());
    }
  }
  if (longRing) {
    longRingShape.EndMeasure([this](const jobdb::gpkg::XYZ& q) { extents_[kLayerParcels].Add(q.x, q.y); });
    WriteLongParcel(o, *pl, longRingShape);
  } else if (area) {
    const std::vector<jobdb::gpkg::XYZ> ring = BoundaryRing(pieces);
    if (ring.size() >= 4) jobdb::gpkg::PolygonBlob(blob_, ring); else blob_.clear();
    if (ring.size() >= 4) {
      for (const auto& q : ring) extents_[kLayerParcels].Add(q.x, q.y);
    }
    S(sParcelInsert, "INSERT INTO parcels (geom, feature_ref, feature_id, segments) VALUES (?1, ?2, ?3, ?4)")
        .BindBlobInPlace(1, blob_).Bind(2, o->id_).Bind(3, o->featureId_)
        .Bind(4, static_cast<std::int64_t>(pl->GetSegmentCount())).Run();
  } else {
    WriteLineWork(o, *pl, shape);
  }
  if (blob_.capacity() > kKeptBlobCapacity) std::string().swap(blob_);  // a huge feature's blob is not kept
}

// A large geometry blob is not held: its row is inserted with a blob of zeros of its size,
// which is then written in pieces as the shape is traced again (sqlite3_blob_write). The redo
// log records values, not such writes: a blob that the transaction's log has room for is bound
// as a value as usual, and a larger one ends the recording of the transaction (as its log's
// overflow does, see Begin). True when the blob of `bytes` bytes is to be written in pieces.
bool DatabaseImpl::BlobInPieces(std::size_t bytes) {
  if (bytes < kStreamedBlob) return false;
  if (recording_ && groupRedo_.size() - txnStart_ + bytes <= kMaxRedo) return false;
  if (bytes > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    Fail(DbErrorC::kStorage, "job database: " + path_ + ": a geometry of " + std::to_string(bytes) +
                                 " bytes is too large for one row");
  }
  if (recording_) StopRecording();
  return true;
}

// The geometry blob of a row being inserted: held in blob_ and bound as a value, or (inPieces)
// inserted as zeros and written from blob_ whenever it holds a piece.
class DatabaseImpl::BlobOut {
 public:
  BlobOut(DatabaseImpl& db, Stmt& insert, const char* table, std::size_t bytes, bool inPieces)
      : db_(db), insert_(insert), table_(table) {
    if (!inPieces) return;
    if (sqlite3_bind_zeroblob64(insert_.Raw(), 1, bytes) != SQLITE_OK) jobdb::FailSqlite(db_.db_, "bind");
    insert_.Run();
    if (sqlite3_blob_open(db_.db_, "main", table, "geom", sqlite3_last_insert_rowid(db_.db_), 1, &handle_) !=
        SQLITE_OK) {
      sqlite3_blob_close(handle_);
      handle_ = nullptr;
      jobdb::FailSqlite(db_.db_, (std::string("open (") + table + " geometry)").c_str());
    }
  }
  ~BlobOut() {
    if (handle_) sqlite3_blob_close(handle_);
  }
  BlobOut(const BlobOut&) = delete;
  BlobOut& operator=(const BlobOut&) = delete;
  // Writes what blob_ holds once it is a piece (in pieces only).
  void Drain(std::size_t atLeast = kBlobPiece) {
    std::string& b = db_.blob_;
    if (!handle_ || b.empty() || b.size() < atLeast) return;
    if (sqlite3_blob_write(handle_, b.data(), static_cast<int>(b.size()), static_cast<int>(at_)) != SQLITE_OK) Fail();
    at_ += b.size();
    b.clear();
  }
  // The row is in: its blob written to the end, or bound as a value and the row inserted.
  void Finish() {
    if (!handle_) {
      insert_.BindBlobInPlace(1, db_.blob_).Run();
      return;
    }
    Drain(0);
    sqlite3_blob* h = handle_;
    handle_ = nullptr;
    if (sqlite3_blob_close(h) != SQLITE_OK) Fail();
  }

 private:
  [[noreturn]] void Fail() { jobdb::FailSqlite(db_.db_, (std::string("write (") + table_ + " geometry)").c_str()); }
  DatabaseImpl& db_;
  Stmt& insert_;
  const char* table_;
  sqlite3_blob* handle_ = nullptr;
  std::size_t at_ = 0;
};

// The line_work row of a polyline feature, its blob made from the shape measured.
void DatabaseImpl::WriteLineWork(DbFeatureC* o, const GMP::Polyline2DC& pl, const jobdb::gpkg::MultiLineShape& shape) {
  const std::size_t bytes = shape.Bytes();
  const bool inPieces = BlobInPieces(bytes);
  Stmt& s = S(sLineInsert, "INSERT INTO line_work (geom, feature_ref, feature_id, segments) VALUES (?1, ?2, ?3, ?4)");
  s.Bind(2, o->id_).Bind(3, o->featureId_).Bind(4, static_cast<std::int64_t>(pl.GetSegmentCount()));
  jobdb::gpkg::MultiLineWriter writer(shape, blob_);
  BlobOut out(*this, s, "line_work", bytes, inPieces);
  std::vector<GMP::Point3DC> dense;
  for (int i = 0; i < pl.GetSegmentCount(); ++i) {
    const GMP::PolylineSegmentC sg = pl.GetSegment(i);
    const GMP::Point3DC& a = sg.GetFromPoint();
    if (!writer.HasRun() || writer.Last().x != a.GetX() || writer.Last().y != a.GetY()) writer.StartRun(P(a));
    dense.clear();
    sg.Densify(dense);
    for (const auto& q : dense) writer.Add(P(q));
    out.Drain();
  }
  out.Finish();
}

// The parcels row of an area whose boundary is taken in file order (BoundaryRing's way for a
// long one), its ring measured and then written without being held.
void DatabaseImpl::WriteLongParcel(DbFeatureC* o, const GMP::Polyline2DC& pl, const FileOrderRing& ring) {
  const std::size_t bytes = ring.Bytes();
  const bool inPieces = BlobInPieces(bytes);
  Stmt& s = S(sParcelInsert, "INSERT INTO parcels (geom, feature_ref, feature_id, segments) VALUES (?1, ?2, ?3, ?4)");
  s.Bind(2, o->id_).Bind(3, o->featureId_).Bind(4, static_cast<std::int64_t>(pl.GetSegmentCount()));
  blob_.clear();
  if (bytes > 0) jobdb::gpkg::PolygonStart(blob_, ring.Box(), ring.Count());
  BlobOut out(*this, s, "parcels", bytes, inPieces);
  if (bytes > 0) {
    FileOrderRing::Writer writer(ring);
    std::vector<GMP::Point3DC> dense;
    for (int i = 0; i < pl.GetSegmentCount(); ++i) {
      const GMP::PolylineSegmentC sg = pl.GetSegment(i);
      writer.Add(P(sg.GetFromPoint()), blob_);
      dense.clear();
      sg.Densify(dense);
      for (const auto& q : dense) writer.Add(P(q), blob_);
      out.Drain();
    }
    writer.Finish(blob_);
  }
  out.Finish();
}

namespace {

// Triangle rows go in kTrianglesPerInsert to a statement: a third less time in SQLite than one
// statement a row for a large model.
constexpr int kTrianglesPerInsert = 16;
constexpr const char* kTinInsertSql = "INSERT INTO tin_triangles (geom, feature_ref) VALUES (?1, ?2)";

}  // namespace

void DatabaseImpl::WriteTriangles(DbFeatureC* o, const GMP::TerrainModelC& tm) {
  const int n = tm.GetTriangleCount();
  // A model whose triangle rows alone would outgrow the redo log is not recorded from the
  // start (as a feature's segment rows are not).
  if (recording_ && groupRedo_.size() - txnStart_ + kMinRedoPerTriangle * static_cast<std::size_t>(n) > kMaxRedo) {
    StopRecording();
  }
  GMP::Point3DC c[3];
  auto blob = [&](int i, std::string& out) {
    tm.GetTriangle(i, c);
    jobdb::gpkg::TriangleBlob(out, P(c[0]), P(c[1]), P(c[2]));
    for (const GMP::Point3DC& q : c) extents_[kLayerTin].Add(q.GetX(), q.GetY());
  };
  auto checkRedo = [this](Stmt& s) {
    if (recording_ && groupRedo_.size() - txnStart_ > kMaxRedo) {
      s.Record(nullptr, 0);
      CheckRedo();
    }
  };
  int i = 0;
  if (n >= kTrianglesPerInsert) {
    std::string blobs[kTrianglesPerInsert];  // bound in place: each stays until its statement ran
    static const std::string manySql = jobdb::MultiRowInsert(kTinInsertSql, 2, kTrianglesPerInsert);
    Stmt& many = S(sTinInsertMany, manySql.c_str());
    for (; n - i >= kTrianglesPerInsert; i += kTrianglesPerInsert) {
      many.Use();
      for (int r = 0; r < kTrianglesPerInsert; ++r) {
        blob(i + r, blobs[r]);
        many.BindBlobInPlace(2 * r + 1, blobs[r]).Bind(2 * r + 2, o->id_);
      }
      many.Run();
      checkRedo(many);
    }
  }
  if (i == n) return;
  Stmt& one = S(sTinInsert, kTinInsertSql);
  for (; i < n; ++i) {
    blob(i, blob_);
    one.Use().BindBlobInPlace(1, blob_).Bind(2, o->id_).Run();
    checkRedo(one);
  }
}

DbFeatureC* DatabaseImpl::LoadFeature(std::int64_t id) {
  if (auto* o = Cached(kFeature, id)) return static_cast<DbFeatureC*>(o);
  Stmt& s = S(sFeatLoad,
              "SELECT feature_id, feature_type, creation_time, modification_time, stored_point_kind, line_style, "
              "line_thickness, colour, geometry_kind, status FROM features WHERE id = ?1");
  s.Bind(1, id);
  jobdb::Finish finish(s);
  if (!s.Step()) return nullptr;
  auto f = std::make_unique<DbFeatureC>();
  f->featureId_ = StringC::FromUtf8(s.Text(0));
  f->featureType_ = static_cast<std::int32_t>(s.Int(1));
  f->creationTime_ = s.Real(2);
  f->modificationTime_ = s.Real(3);
  f->storedPointKind_ = static_cast<std::int32_t>(s.Int(4));
  f->display_.SetLineStyle(static_cast<std::int32_t>(s.Int(5)));
  f->display_.SetLineThickness(static_cast<std::int32_t>(s.Int(6)));
  f->display_.SetColour(static_cast<std::int32_t>(s.Int(7)));
  f->storedGeometryKind_ = static_cast<std::int32_t>(s.Int(8));
  f->status_ = static_cast<std::uint32_t>(s.Int(9));
  f->geometryLoaded_ = false;
  Remember(f.get(), kFeature, id);
  return f.release();
}

void DatabaseImpl::LoadGeometry(DbFeatureC* f) {
  f->geometryLoaded_ = true;
  const auto kind = static_cast<GMP::GeometryKindT>(f->storedGeometryKind_);
  if (kind == GMP::GeometryKindT::terrainModel) {
    GMP::RefCountPtrC<GMP::TerrainModelC> tm(new GMP::TerrainModelC(nullptr, nullptr));
    Stmt& s = S(sTinLoad, "SELECT geom FROM tin_triangles WHERE feature_ref = ?1 ORDER BY fid");
    s.Bind(1, f->id_);
    jobdb::gpkg::XYZ c[3];
    while (s.Step()) {
      if (!jobdb::gpkg::ReadTriangleBlob(s.Blob(0), s.Bytes(0), c)) continue;
      tm->AddTriangle(GMP::TriangleC(GMP::VertexC(0, c[0].x, c[0].y, c[0].z), GMP::VertexC(0, c[1].x, c[1].y, c[1].z),
                                     GMP::VertexC(0, c[2].x, c[2].y, c[2].z)));
    }
    f->geometry_ = tm;
    return;
  }
  if (kind != GMP::GeometryKindT::polyline && kind != GMP::GeometryKindT::area) {
    f->geometry_.reset();
    return;
  }
  GMP::RefCountPtrC<GMP::Polyline2DC> pl(new GMP::Polyline2DC());
  GMP::RefCountPtrC<GMP::Area2DC> ar;
  if (kind == GMP::GeometryKindT::area) ar = GMP::RefCountPtrC<GMP::Area2DC>(new GMP::Area2DC());
  Stmt& s = S(sSegLoad,
              "SELECT kind, from_e, from_n, from_h, to_e, to_n, to_h, radius, clockwise FROM feature_segments "
              "WHERE feature_ref = ?1 ORDER BY seq");
  s.Bind(1, f->id_);
  while (s.Step()) {
    const GMP::Point3DC a(s.Real(1), s.Real(2), s.Real(3));
    const GMP::Point3DC b(s.Real(4), s.Real(5), s.Real(6));
    if (s.Text(0) == "arc") {
      GMP::CircularArcC arc;
      arc.Create(a, b, s.Real(7), s.Int(8) != 0);
      if (ar) ar->AddSegment(arc); else pl->AddSegment(arc);
    } else {
      GMP::LineC line(a, b);
      if (ar) ar->AddSegment(line); else pl->AddSegment(line);
    }
  }
  if (ar) f->geometry_ = ar; else f->geometry_ = pl;
}

// --- codes -------------------------------------------------------------------------------------

void DatabaseImpl::FlushCodeGroup(DbCodeGroupC* o) {
  Stmt& s = o->isNew_ ? S(sGrpInsert, "INSERT INTO code_groups (name, status, id) VALUES (?1, ?2, ?3)")
                      : S(sGrpUpdate, "UPDATE code_groups SET name = ?1, status = ?2 WHERE id = ?3");
  s.Bind(1, o->name_).Bind(2, o->status_).Bind(3, o->id_);
  s.Run();
}

DbCodeGroupC* DatabaseImpl::LoadCodeGroup(std::int64_t id) {
  if (auto* o = Cached(kCodeGroup, id)) return static_cast<DbCodeGroupC*>(o);
  Stmt& s = S(sGrpLoad, "SELECT name, status FROM code_groups WHERE id = ?1");
  s.Bind(1, id);
  jobdb::Finish finish(s);
  if (!s.Step()) return nullptr;
  auto g = std::make_unique<DbCodeGroupC>();
  g->name_ = StringC::FromUtf8(s.Text(0));
  g->status_ = static_cast<std::uint32_t>(s.Int(1));
  Remember(g.get(), kCodeGroup, id);
  return g.release();
}

void DatabaseImpl::FlushCodeDescriptor(DbCodeDescriptorC* o) {
  descriptorFinds_.clear();
  if (o->group_) o->groupId_ = o->group_->GetObjectId();
  Stmt& s = o->isNew_
                ? S(sDescInsert,
                    "INSERT INTO code_descriptors (code_id, description, intended_use, last_modification_time, "
                    "last_usage_time, group_id, status, id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                : S(sDescUpdate,
                    "UPDATE code_descriptors SET code_id = ?1, description = ?2, intended_use = ?3, "
                    "last_modification_time = ?4, last_usage_time = ?5, group_id = ?6, status = ?7 WHERE id = ?8");
  s.Bind(1, o->codeId_).Bind(2, o->description_).Bind(3, o->intendedUse_);
  s.Bind(4, o->lastModificationTime_).Bind(5, o->lastUsageTime_);
  if (o->groupId_) s.Bind(6, o->groupId_); else s.BindNull(6);
  s.Bind(7, o->status_).Bind(8, o->id_);
  s.Run();
}

DbCodeDescriptorC* DatabaseImpl::LoadCodeDescriptor(std::int64_t id) {
  if (sqlite3_get_autocommit(db_)) CheckDataVersion();
  if (auto* o = Cached(kCodeDescriptor, id)) return static_cast<DbCodeDescriptorC*>(o);
  Stmt& s = S(sDescLoad,
              "SELECT code_id, description, intended_use, last_modification_time, last_usage_time, group_id, "
              "status FROM code_descriptors WHERE id = ?1");
  s.Bind(1, id);
  jobdb::Finish finish(s);
  if (!s.Step()) return nullptr;
  auto d = std::make_unique<DbCodeDescriptorC>();
  d->codeId_ = StringC::FromUtf8(s.Text(0));
  d->description_ = StringC::FromUtf8(s.Text(1));
  d->intendedUse_ = static_cast<std::int32_t>(s.Int(2));
  d->intendedUseSet_ = true;
  d->lastModificationTime_ = s.Real(3);
  d->lastUsageTime_ = s.Real(4);
  d->groupId_ = s.IsNull(5) ? 0 : s.Int(5);
  d->status_ = static_cast<std::uint32_t>(s.Int(6));
  Remember(d.get(), kCodeDescriptor, id);
  Retain(d.get());
  return d.release();
}

void DatabaseImpl::FlushCodeInstance(DbCodeInstanceC* o) {
  if (o->descriptor_) o->descriptorId_ = o->descriptor_->GetObjectId();
  if (o->ownerPoint_) o->ownerId_ = o->ownerPoint_->GetObjectId();
  if (o->ownerFeature_) o->ownerId_ = o->ownerFeature_->GetObjectId();
  Stmt& s = o->isNew_ ? S(sInstInsert, "INSERT INTO code_instances (descriptor_id, owner_kind, owner_id, status, id) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5)")
                      : S(sInstUpdate, "UPDATE code_instances SET descriptor_id = ?1, owner_kind = ?2, "
                                       "owner_id = ?3, status = ?4 WHERE id = ?5");
  if (o->descriptorId_) s.Bind(1, o->descriptorId_); else s.BindNull(1);
  s.Bind(2, o->ownerKind_).Bind(3, o->ownerId_).Bind(4, o->status_).Bind(5, o->id_);
  s.Run();
}

// --- searches ----------------------------------------------------------------------------------
// Elements with equal keys come newest first in ascending order, and among features of one id
// the terrain models first: a surface is found again by its name whether the job holds older
// or newer line-work features of that name (a job converted in both modes, in either order;
// line-work ids may repeat, surface ids may not).

std::vector<std::int64_t> DatabaseImpl::Ids(Stmt& s) {
  std::vector<std::int64_t> ids;
  while (s.Step()) ids.push_back(s.Int(0));
  return ids;
}

std::vector<std::int64_t> DatabaseImpl::FindFeatures(const DbFeatureC* t, const DbSortCriterionC& c) {
  if (active_) Flush();
  const bool desc = c.GetOrder() == 2;
  if (!t) {
    return Ids(desc ? S(sAllFeatDesc, "SELECT id FROM features ORDER BY feature_id DESC, geometry_kind = 3, id")
                    : S(sAllFeatAsc, "SELECT id FROM features ORDER BY feature_id, geometry_kind = 3 DESC, id DESC"));
  }
  Stmt& s = desc ? S(sFindFeatDesc, "SELECT id FROM features WHERE feature_id = ?1 ORDER BY geometry_kind = 3, id")
                 : S(sFindFeatAsc, "SELECT id FROM features WHERE feature_id = ?1 ORDER BY geometry_kind = 3 DESC, id DESC");
  s.Bind(1, t->featureId_);
  return Ids(s);
}

std::vector<std::int64_t> DatabaseImpl::FindCodeGroups(const DbCodeGroupC* t, const DbSortCriterionC& c) {
  if (active_) Flush();
  const bool desc = c.GetOrder() == 2;
  if (!t) {
    return Ids(desc ? S(sAllGrpDesc, "SELECT id FROM code_groups ORDER BY name DESC, id")
                    : S(sAllGrpAsc, "SELECT id FROM code_groups ORDER BY name, id DESC"));
  }
  Stmt& s = desc ? S(sFindGrpDesc, "SELECT id FROM code_groups WHERE name = ?1 ORDER BY id")
                 : S(sFindGrpAsc, "SELECT id FROM code_groups WHERE name = ?1 ORDER BY id DESC");
  s.Bind(1, t->name_);
  return Ids(s);
}

// Descriptor cache. Every coded object searches its descriptor (code id and intended use), and
// the answer is nearly always the same few descriptors: searches are answered from memory and
// the descriptors stay loaded between transactions. Valid while no descriptor is modified,
// written or rolled back in this connection and no other connection committed (SQLite's
// data_version, read at the start of each SQLite transaction, or before a search or load
// outside one). A search answered from memory writes nothing: the objects it would have
// flushed first are written by the next checkpoint or commit, as any other change. Saved two
// statements a point (200 000 coded points with CommitInterval 50: 96 000 -> see the commit).
void DatabaseImpl::CheckDataVersion() {
  Stmt& s = S(sDataVersion, "PRAGMA data_version");
  const std::int64_t v = s.Step() ? s.Int(0) : -1;
  s.Use();  // ends the read of a statement run outside a transaction
  if (v != dataVersion_) {
    InvalidateDescriptorCache();
    dataVersion_ = v;
  }
}

void DatabaseImpl::Retain(DbObjectC* obj) {
  constexpr std::size_t kMaxRetained = 4096;  // a bound on memory for jobs of very many codes
  if (retained_.size() >= kMaxRetained) return;
  obj->AddRef();
  retained_.push_back(obj);
}

void DatabaseImpl::InvalidateDescriptorCache() {
  descriptorFinds_.clear();
  std::vector<DbObjectC*> list;
  list.swap(retained_);
  for (DbObjectC* o : list) o->Release();
}

std::vector<std::int64_t> DatabaseImpl::FindCodeDescriptors(const DbCodeDescriptorC* t, const DbSortCriterionC& c) {
  const bool desc = c.GetOrder() == 2;
  if (t && sqlite3_get_autocommit(db_)) CheckDataVersion();
  if (t) {
    // Key: order, intended use (or none), code id.
    const auto use = static_cast<std::uint32_t>(t->intendedUse_);
    key_.assign(1, desc ? 'd' : 'a');
    key_ += t->intendedUseSet_ ? 's' : 'n';
    if (t->intendedUseSet_) key_.append(reinterpret_cast<const char*>(&use), sizeof use);
    jobdb::AppendUtf8(key_, t->codeId_.str());
    auto it = descriptorFinds_.find(key_);
    if (it != descriptorFinds_.end()) return it->second;
  }
  std::vector<std::int64_t> ids = FindCodeDescriptorsInFile(t, desc);
  if (t) {
    constexpr std::size_t kMaxFinds = 4096;
    if (descriptorFinds_.size() >= kMaxFinds) descriptorFinds_.clear();
    descriptorFinds_.emplace(key_, ids);
  }
  return ids;
}

std::vector<std::int64_t> DatabaseImpl::FindCodeDescriptorsInFile(const DbCodeDescriptorC* t, bool desc) {
  if (active_) Flush();
  if (!t) {
    return Ids(desc ? S(sAllDescDesc, "SELECT id FROM code_descriptors ORDER BY code_id DESC, id")
                    : S(sAllDescAsc, "SELECT id FROM code_descriptors ORDER BY code_id, id DESC"));
  }
  if (t->intendedUseSet_) {
    Stmt& s = desc ? S(sFindDescUseDesc, "SELECT id FROM code_descriptors WHERE code_id = ?1 AND intended_use = ?2 "
                                         "ORDER BY id")
                   : S(sFindDescUseAsc, "SELECT id FROM code_descriptors WHERE code_id = ?1 AND intended_use = ?2 "
                                        "ORDER BY id DESC");
    s.Bind(1, t->codeId_).Bind(2, t->intendedUse_);
    return Ids(s);
  }
  Stmt& s = desc ? S(sFindDescDesc, "SELECT id FROM code_descriptors WHERE code_id = ?1 ORDER BY id")
                 : S(sFindDescAsc, "SELECT id FROM code_descriptors WHERE code_id = ?1 ORDER BY id DESC");
  s.Bind(1, t->codeId_);
  return Ids(s);
}

}  // namespace ODM::detail
