// The state behind an open ODM::DbDatabaseC: the SQLite connection, the prepared statements,
// the identity map of the objects in memory and the list of modified objects.
//
// Object life: an object is created (Adopt) or loaded (Load*) into the identity map and listed
// in touched_. Setters list it in dirty_. Flush writes every dirty object with one INSERT (new)
// or UPDATE (stored) each. At the end of a transaction (EndTransaction) touched objects without
// references leave memory, newest first, so that an object released by a newer one's
// destructor is also dropped. Rollback drops every object created or modified since the
// last commit (still-referenced ones are detached: usable, never written). Internal.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "converter/jobdb/DataBaseZeno_007.h"
#include "platform/jobdb/sqlite_util.h"

namespace jobdb::gpkg {
class MultiLineShape;
}

namespace ODM::detail {

enum ObjectKindT : std::uint32_t {
  kJob = 0,
  kEllipsoid,
  kTransformationSet,
  kAbstractPoint,
  kTechnicalPoint,
  kFeature,
  kCodeGroup,
  kCodeDescriptor,
  kCodeInstance,
  kKindCount
};

class DatabaseImpl {
 public:
  DatabaseImpl(const std::string& path, int mode);
  ~DatabaseImpl();

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return readOnly_; }
  std::map<std::string, StringC>& Params() { return params_; }

  // Transactions.
  void Begin(DbTransactionC* txn);
  void Checkpoint(DbTransactionC* txn);
  void Commit(DbTransactionC* txn);
  // failed: the rollback follows an error (grouped, the group then ends at once).
  void Rollback(DbTransactionC* txn, bool failed = false);
  DbTransactionC* Active() const { return active_; }
  // Grouped commits (see database_impl.cpp): interval in ms, 0 = every commit on its own.
  void SetCommitInterval(int ms);
  void CommitPending();

  // Objects.
  void Adopt(DbObjectC* obj, ObjectKindT kind);  // a new object, to be inserted
  void MarkDirty(DbObjectC* obj);
  void Flush();
  DbJobC* Job();
  DbFeatureC* LoadFeature(std::int64_t id);
  DbCodeGroupC* LoadCodeGroup(std::int64_t id);
  DbCodeDescriptorC* LoadCodeDescriptor(std::int64_t id);
  void LoadGeometry(DbFeatureC* f);

  // Searches: ids in the criterion's order.
  std::vector<std::int64_t> FindFeatures(const DbFeatureC* templ, const DbSortCriterionC& crit);
  std::vector<std::int64_t> FindCodeGroups(const DbCodeGroupC* templ, const DbSortCriterionC& crit);
  std::vector<std::int64_t> FindCodeDescriptors(const DbCodeDescriptorC* templ, const DbSortCriterionC& crit);

  // Drops every object from memory (detaching referenced ones); used by Close.
  void DropAll();
  // Takes obj out of the identity map (it is being deleted).
  void Forget(DbObjectC* obj);

 private:
  DbObjectC* Cached(ObjectKindT kind, std::int64_t id);
  void Remember(DbObjectC* obj, ObjectKindT kind, std::int64_t id);
  static bool Indexed(std::uint32_t kind);
  // Detaches or deletes every object of list (each once); the list is consumed.
  void Drop(std::vector<DbObjectC*>& list);
  void EndTransaction(bool keepCreated);
  void DiscardChanges();
  void SqlRollback(bool failed);
  void EndGroup();
  bool CommitGroup();
  void Replay(std::string_view redo, bool deferredOnly);
  void Drain();
  void SyncGroup();
  static bool Deferred(int which);
  jobdb::Stmt* Multi(std::uint16_t tag, int& rows);
  struct ReplayerC;
  void WriteExtents();
  void ExtentsCommitted();
  void ReloadIds();
  void CheckRedo();
  void StopRecording();
  sqlite3* OpenConnection(int flags) const;
  void CheckJobDatabase(int flags) const;
  static bool IsJobDatabase(sqlite3* db);
  bool Grouped() const;
  jobdb::Stmt& S(int which, const char* sql);
  void FlushOne(DbObjectC* obj);
  void FlushJob(DbJobC* o);
  void FlushEllipsoid(DbEllipsoidC* o);
  void FlushTransformationSet(DbTransformationSetC* o);
  void FlushAbstractPoint(DbAbstractPointC* o);
  void FlushTechnicalPoint(DbTechnicalPointC* o);
  void FlushFeature(DbFeatureC* o);
  void FlushFeatureGeometry(DbFeatureC* o);
  class FileOrderRing;
  class BlobOut;
  bool BlobInPieces(std::size_t bytes);
  void WriteLineWork(DbFeatureC* o, const GMP::Polyline2DC& pl, const jobdb::gpkg::MultiLineShape& shape);
  // The triangle rows of a terrain model, in its order.
  void WriteTriangles(DbFeatureC* o, const GMP::TerrainModelC& tm);
  void WriteLongParcel(DbFeatureC* o, const GMP::Polyline2DC& pl, const FileOrderRing& ring);
  void FlushCodeGroup(DbCodeGroupC* o);
  void FlushCodeDescriptor(DbCodeDescriptorC* o);
  void FlushCodeInstance(DbCodeInstanceC* o);
  std::vector<std::int64_t> Ids(jobdb::Stmt& s);
  std::vector<std::int64_t> FindCodeDescriptorsInFile(const DbCodeDescriptorC* templ, bool desc);
  // The descriptor cache (see FindCodeDescriptors).
  void CheckDataVersion();
  void Retain(DbObjectC* obj);
  void InvalidateDescriptorCache();

  sqlite3* db_ = nullptr;
  std::string path_;
  bool readOnly_ = false;
  std::map<std::string, StringC> params_;
  DbTransactionC* active_ = nullptr;
  bool checkpointed_ = false;  // a checkpoint savepoint is open in the active transaction
  bool checkpointPending_ = false;  // checkpoint taken, its savepoint not opened yet (no write since)
  // Grouped commits (see Begin in database_impl.cpp).
  static constexpr std::size_t kMaxRedo = 32u << 20;
  static constexpr std::size_t kGroupRedo = 1u << 20;  // a group whose redo log outgrows this ends (see Begin)
  // Fewer bytes than the redo log takes for one segment row (a reset and 13 values).
  static constexpr std::size_t kMinRedoPerSegment = 100;
  // Fewer bytes than the redo log takes for one triangle row (a reset, its blob and the feature).
  static constexpr std::size_t kMinRedoPerTriangle = 120;
  bool txnWrote_ = false;      // the active transaction wrote to SQLite
  bool held_ = false;          // an SQLite transaction holds the group
  bool recording_ = false;     // the active transaction's writes go to groupRedo_
  jobdb::RedoLogC groupRedo_;  // writes of the group's transactions, the active one's last
  std::size_t txnStart_ = 0;        // where the active transaction's writes begin in groupRedo_
  std::size_t checkpointRedo_ = 0;  // size of groupRedo_ at its last checkpoint
  // Deferred inserts (see Begin): the redo log from pending_ on has not run yet (kNone: all
  // of it ran); unsynced_: SQLite's transaction holds writes that the log does not (a failed
  // run or commit), so the group must return to its savepoint before the log runs again.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr int kBatchRows = 32;
  std::size_t pending_ = kNone;
  bool unsynced_ = false;
  struct MultiStmt {
    bool tried = false;
    std::unique_ptr<jobdb::Stmt> stmt;
  };
  std::vector<MultiStmt> multi_;  // by statement number
  int commitIntervalMs_ = 0;
  // Extents of the layers written since the last SQLite commit (see WriteExtents).
  struct LayerExtent {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    bool changed = false;
    void Add(double x, double y) {
      if (!std::isfinite(x) || !std::isfinite(y)) return;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
      changed = true;
    }
  };
  enum { kLayerPoints, kLayerLines, kLayerParcels, kLayerTin, kLayerCount };
  LayerExtent extents_[kLayerCount];
  std::chrono::steady_clock::time_point heldSince_;
  std::unordered_map<std::int64_t, DbObjectC*> cache_[kKindCount];  // kinds looked up by id
  std::unordered_set<DbObjectC*> unindexed_;  // other kinds' objects that outlived their transaction
  std::int64_t nextId_[kKindCount] = {};
  std::vector<DbObjectC*> dirty_;
  std::vector<DbObjectC*> touched_;
  std::vector<DbObjectC*> ending_;  // touched_ of the transaction being ended (EndTransaction)
  std::vector<DbObjectC*> created_;  // since the last commit or checkpoint
  std::vector<std::unique_ptr<jobdb::Stmt>> stmts_;
  std::string blob_;
  static constexpr std::size_t kKeptBlobCapacity = 1u << 20;  // a larger blob_ is given back after use
  static constexpr std::size_t kStreamedBlob = 1u << 20;  // a line's blob of this size or more is written in pieces
  static constexpr std::size_t kBlobPiece = 256u << 10;
  // Descriptor searches answered from memory: results by key, and the descriptors kept loaded
  // (one reference each) while the cache is valid. dataVersion_ is SQLite's count of commits
  // by other connections when last seen.
  std::unordered_map<std::string, std::vector<std::int64_t>> descriptorFinds_;
  std::vector<DbObjectC*> retained_;
  std::int64_t dataVersion_ = -1;
  std::int64_t idsVersion_ = -2;  // dataVersion_ when nextId_ was read
  std::string key_;
};

}  // namespace ODM::detail
