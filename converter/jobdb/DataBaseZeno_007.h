// Job database of the job-database family (namespace ODM) as the converter calls it:
// connection and database, transactions, the job and its reference objects, points,
// features, codes, searches over extents, and the error type. Implemented in platform/jobdb on
// SQLite: one file per job database, a GeoPackage (see platform/jobdb/README.md).
//
// Object ownership: objects returned by the Create operations, and elements handed out by
// iterators, belong to the database. A plain pointer to one stays valid until the end
// (Commit or Rollback) of the transaction in which it was created or found; a reference object
// (DbFeatureRefC and the like) keeps its target usable for as long as the reference lives,
// even across transactions and after the database is closed (it is then detached).
//
// Writing: setters change the object in memory and mark it modified; modified objects are
// written once, at the next Checkpoint or Commit of the database's transaction. A rollback
// detaches the objects created or modified since the last checkpoint: references to them stay
// usable, but they are no longer written (find them again to change them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "converter/jobdb/GeometryZeno_007.h"
#include "converter/jobdb/SensorDataZeno_007.h"
#include "converter/jobdb/UtilitiesZeno_007.h"

namespace ODM {

class DbDatabaseC;
namespace detail {
class DatabaseImpl;
}

// The one exception type of the library: a kind and a message text.
class DbErrorC {
 public:
  // Kinds raised by this implementation.
  static constexpr std::int32_t kStorage = 10001;           // SQLite reported an error
  static constexpr std::int32_t kCannotOpen = 10002;        // file cannot be opened or created
  static constexpr std::int32_t kNotJobDatabase = 10003;    // the file is not a job database
  static constexpr std::int32_t kReadOnly = 10004;          // writing to a database opened read-only
  static constexpr std::int32_t kTransactionActive = 20001; // Begin while another transaction runs
  static constexpr std::int32_t kNoTransaction = 20002;     // create/commit without Begin
  static constexpr std::int32_t kNotConnected = 30001;      // connection used before Connect
  static constexpr std::int32_t kBadName = 30002;           // database name is not a plain name
  static constexpr std::int32_t kUnsafeRoot = 30003;        // root is a symlink / not the user's
  static constexpr std::int32_t kDatabaseExists = 30010;    // CreateDatabase of an existing one
  static constexpr std::int32_t kNoSuchDatabase = 30015;    // RemoveDatabase/Open: none there
  static constexpr std::int32_t kUnknownStorageType = 30020;
  static constexpr std::int32_t kNotOpen = 40001;           // database not open
  static constexpr std::int32_t kInvalidArgument = 40002;   // null or detached object, bad mode
  // A terrain-model feature whose feature id another terrain-model feature of the job already
  // has, raised by the Commit (or Checkpoint) that would write it. The transaction is then
  // rolled back and is no longer active. Line-work features may share ids (files do).
  static constexpr std::int32_t kDuplicateFeature = 40004;

  DbErrorC(std::int32_t kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  DbErrorC(const DbErrorC&) = default;
  DbErrorC& operator=(const DbErrorC&) = default;

  std::int32_t GetKind() const { return kind_; }
  // The message text (UTF-8).
  const char* GetErrorString() const { return message_.c_str(); }
  const char* what() const { return message_.c_str(); }
  // Appends text to the message; file, function and line (when given) follow it in brackets.
  void appendToErrorString(const char* text, const char* file, const char* function, int line);

 private:
  std::int32_t kind_;
  std::string message_;
};

// Connection to a folder of job databases (used for the scratch database).
//
// Connect maps a Windows drive path ("c:\Temp\GeoData") to a folder below a per-user root
// TMPDIR/orvex-UID (mode 0700; refused with kUnsafeRoot when it is a symbolic link or belongs
// to another user), keeping the rest of the path ("c/Temp/GeoData"); a POSIX path is used as
// given. A database "Name" is the file Name.gpkg in that folder; names must be plain file names.
class DbConnectionC {
 public:
  DbConnectionC() = default;
  ~DbConnectionC() = default;
  DbConnectionC(const DbConnectionC&) = delete;
  DbConnectionC& operator=(const DbConnectionC&) = delete;

  // Only "Vantor_Tessel4" (the SQLite GeoPackage store) is known; others: kUnknownStorageType.
  void SelectStorageType(const char* storageType);
  void Connect(const char* root);
  // Deletes the database file (and its -wal/-shm files); kNoSuchDatabase when there is none.
  void RemoveDatabase(const char* name);
  // Creates an empty job database (one unnamed job); kDatabaseExists when it exists.
  void CreateDatabase(const char* name);
  void Disconnect();

  bool IsConnected() const { return connected_; }
  const std::string& GetRootPath() const { return rootPath_; }
  // The file that holds the database name (checks the name).
  std::string GetDatabasePath(const char* name) const;
  // The folder a root maps to, made and checked as Connect does.
  static std::string MapRoot(const std::string& root);

 private:
  std::string storageType_;
  std::string rootPath_;
  bool connected_ = false;
};

// Open modes of DbDatabaseC::Open.
inline constexpr int kOpenReadOnly = 1;
inline constexpr int kOpenReadWrite = 2;
inline constexpr int kOpenReadWriteCreate = 3;

class DbJobRefC;

// A job database: one SQLite file holding exactly one job.
class DbDatabaseC {
 public:
  DbDatabaseC();
  ~DbDatabaseC();  // closes the database
  DbDatabaseC(const DbDatabaseC&) = delete;
  DbDatabaseC& operator=(const DbDatabaseC&) = delete;

  // Later Open calls take names in this connection's folder.
  void UseConnection(DbConnectionC& connection);
  // Opens a database: with a connection, the database of that name in its folder; without,
  // the file at path name. mode: kOpenReadOnly, kOpenReadWrite, or kOpenReadWriteCreate (3,
  // creates a new job database when the file does not exist). Missing: kNoSuchDatabase.
  void Open(const char* name, int mode);
  // Rolls back an active transaction, writes the commits that CommitInterval holds, drops the
  // objects in memory (referenced ones stay usable, detached) and closes the file.
  void Close();
  bool IsOpen() const;
  const std::string& GetFilePath() const;

  // Database-wide settings of the session (e.g. "SecurityLevel" = "LOW"); kept in memory.
  // "CommitInterval" = milliseconds (default "0"): with a value above 0, committed
  // transactions reach the file in groups, at the first commit that many ms after the oldest
  // one waiting, at CommitPending and at Close (a process crash loses the last ones); each
  // transaction still commits and rolls back on its own. A host that opens the database for
  // one import and closes it after sets it for speed (one transaction per object otherwise
  // costs a WAL commit each). Not to be set inside a transaction.
  void SetSpecificParameter(const char* key, const wchar_t* value);
  StringC GetSpecificParameter(const char* key) const;
  // Writes out committed transactions that the commit interval is holding.
  void CommitPending();

  // The job of the database (there is always exactly one).
  DbJobRefC GetJobObject();

  detail::DatabaseImpl& Impl() const;  // for the implementation only

 private:
  std::unique_ptr<detail::DatabaseImpl> impl_;
  DbConnectionC* connection_ = nullptr;
};

// A transaction of a database. Not active until Begin; at most one active per database.
// Destroying an active transaction rolls it back.
class DbTransactionC {
 public:
  explicit DbTransactionC(DbDatabaseC& database) : db_(&database) {}
  ~DbTransactionC();
  DbTransactionC(const DbTransactionC&) = delete;
  DbTransactionC& operator=(const DbTransactionC&) = delete;

  // Starts the transaction (forUpdate: objects may be written; wait: ignored, the store has
  // one writer). Begin on this transaction while it is active keeps it; while another one of
  // the same database is active: kTransactionActive.
  void Begin(bool forUpdate, bool wait);
  // Writes the modified objects and marks the point a later Rollback returns to (what came
  // before is kept); the transaction stays active.
  void Checkpoint();
  // Writes the modified objects and commits; the transaction is no longer active. On an
  // error the transaction is rolled back (nothing of it is kept) and the error thrown.
  void Commit();
  // Drops everything written or modified since Begin or the last Checkpoint, and commits what
  // the checkpoints kept; the transaction is no longer active.
  void Rollback();
  bool Is_active() const { return active_; }

 private:
  friend class detail::DatabaseImpl;
  DbDatabaseC* db_;
  bool active_ = false;
};

// Base of the database objects. Templates (objects made by the plain constructors, used in
// searches) belong to no database and are never written.
class DbObjectC {
 public:
  virtual ~DbObjectC() = default;
  DbObjectC(const DbObjectC&) = delete;
  DbObjectC& operator=(const DbObjectC&) = delete;

  // The object is to be written at the next Checkpoint or Commit.
  void mark_modified();
  // Status flags: sets the bits of setBits, then clears those of clearBits.
  void ModifyStatus(std::uint32_t setBits, std::uint32_t clearBits);
  std::uint32_t GetStatus() const { return status_; }
  // Row id in its table; 0 for a template.
  std::int64_t GetObjectId() const { return id_; }
  bool IsTemplate() const { return owner_ == nullptr && id_ == 0; }

  void AddRef() const { ++refs_; }
  void Release() const;

 protected:
  DbObjectC() = default;
  void Touch();  // marks modified (setters call it)
  // The database state the object belongs to; null for templates and detached objects.
  detail::DatabaseImpl* Owner() const { return detached_ ? nullptr : owner_; }

 private:
  friend class detail::DatabaseImpl;
  detail::DatabaseImpl* owner_ = nullptr;
  std::int64_t id_ = 0;
  std::uint32_t status_ = 0;
  mutable std::int32_t refs_ = 0;
  bool dirty_ = false;
  bool isNew_ = false;
  bool detached_ = false;    // dropped by its database while references remained
  bool listed_ = false;      // in the database's list of objects touched in this transaction
  bool evictOnZero_ = false; // leaves memory when its last reference goes
  std::uint32_t objectKind_ = 0;
};

// Reference to a database object; keeps its target usable while it lives.
template <class T>
class DbRefC {
 public:
  DbRefC() = default;
  DbRefC(T* p) : p_(p) { if (p_) p_->AddRef(); }  // NOLINT: implicit like the original
  DbRefC(const DbRefC& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  DbRefC(DbRefC&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~DbRefC() { if (p_) p_->Release(); }
  DbRefC& operator=(DbRefC o) noexcept { std::swap(p_, o.p_); return *this; }
  T* Ptr() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  bool IsNull() const { return p_ == nullptr; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class DbJobC;
class DbEllipsoidC;
class DbTransformationSetC;
class DbAbstractPointC;
class DbTechnicalPointC;
class DbFeatureC;
class DbCodeGroupC;
class DbCodeDescriptorC;
class DbCodeInstanceC;

class DbJobRefC : public DbRefC<DbJobC> { public: using DbRefC::DbRefC; };
class DbEllipsoidRefC : public DbRefC<DbEllipsoidC> { public: using DbRefC::DbRefC; };
class DbTransformationSetRefC : public DbRefC<DbTransformationSetC> { public: using DbRefC::DbRefC; };
class DbAbstractPointRefC : public DbRefC<DbAbstractPointC> { public: using DbRefC::DbRefC; };
class DbTechnicalPointRefC : public DbRefC<DbTechnicalPointC> { public: using DbRefC::DbRefC; };
class DbFeatureRefC : public DbRefC<DbFeatureC> { public: using DbRefC::DbRefC; };
class DbCodeGroupRefC : public DbRefC<DbCodeGroupC> { public: using DbRefC::DbRefC; };
class DbCodeDescriptorRefC : public DbRefC<DbCodeDescriptorC> { public: using DbRefC::DbRefC; };
class DbCodeInstanceRefC : public DbRefC<DbCodeInstanceC> { public: using DbRefC::DbRefC; };

// The job: its name (empty when unnamed) and settings. Limits are single-precision.
class DbJobC : public DbObjectC {
 public:
  StringC GetName() const { return name_; }
  void SetName(const StringC& v) { name_ = v; Touch(); }
  void SetCreator(const StringC& v) { creator_ = v; Touch(); }
  void SetClient(const StringC& v) { client_ = v; Touch(); }
  void SetComment(const StringC& v) { comment_ = v; Touch(); }
  void SetKind(std::int32_t v) { kind_ = v; Touch(); }
  void SetSubKind(std::int32_t v) { subKind_ = v; Touch(); }
  void SetAveragingMode(std::int32_t v) { averagingMode_ = v; Touch(); }
  void SetAvgLimitPos(float v) { avgLimitPos_ = v; Touch(); }
  void SetAvgLimitHgt(float v) { avgLimitHgt_ = v; Touch(); }
  void SetAbsDiffLimitEasting(float v) { absDiff_[0] = v; Touch(); }
  void SetAbsDiffLimitNorthing(float v) { absDiff_[1] = v; Touch(); }
  void SetAbsDiffLimitHeight(float v) { absDiff_[2] = v; Touch(); }
  void SetAbsDiffLimitCartesian_X(float v) { absDiff_[3] = v; Touch(); }
  void SetAbsDiffLimitCartesian_Y(float v) { absDiff_[4] = v; Touch(); }
  void SetAbsDiffLimitCartesian_Z(float v) { absDiff_[5] = v; Touch(); }
  // Datum-for-averaging flags: sets the bits of setBits, then clears those of clearBits.
  void ModifyDatumForAveraging(std::uint32_t setBits, std::uint32_t clearBits) {
    datumForAveraging_ = (datumForAveraging_ | setBits) & ~clearBits; Touch();
  }

  StringC GetCreator() const { return creator_; }
  StringC GetClient() const { return client_; }
  StringC GetComment() const { return comment_; }
  std::int32_t GetKind() const { return kind_; }
  std::int32_t GetSubKind() const { return subKind_; }
  std::int32_t GetAveragingMode() const { return averagingMode_; }
  float GetAvgLimitPos() const { return avgLimitPos_; }
  float GetAvgLimitHgt() const { return avgLimitHgt_; }
  // 0 easting, 1 northing, 2 height, 3..5 cartesian X, Y, Z.
  float GetAbsDiffLimit(int i) const { return absDiff_[i]; }
  std::uint32_t GetDatumForAveraging() const { return datumForAveraging_; }

 private:
  friend class detail::DatabaseImpl;
  StringC name_, creator_, client_, comment_;
  std::int32_t kind_ = 0, subKind_ = 0, averagingMode_ = 0;
  float avgLimitPos_ = 0.0f, avgLimitHgt_ = 0.0f;
  float absDiff_[6] = {0, 0, 0, 0, 0, 0};
  std::uint32_t datumForAveraging_ = 0;
};

class DbEllipsoidC : public DbObjectC {
 public:
  static DbEllipsoidC* CreateEllipsoid(DbDatabaseC& database);
  void SetName(const StringC& v) { name_ = v; Touch(); }
  void SetSemiMajorAxis(double v) { semiMajorAxis_ = v; Touch(); }
  void SetFlattening(double v) { flattening_ = v; Touch(); }
  StringC GetName() const { return name_; }
  double GetSemiMajorAxis() const { return semiMajorAxis_; }
  double GetFlattening() const { return flattening_; }

 private:
  friend class detail::DatabaseImpl;
  StringC name_;
  double semiMajorAxis_ = 0.0, flattening_ = 0.0;
};

class DbTransformationSetC : public DbObjectC {
 public:
  static DbTransformationSetC* CreateTransformationSet(DbDatabaseC& database);
  void SetKind(std::int32_t v) { kind_ = v; Touch(); }
  void SetName(const StringC& v) { name_ = v; Touch(); }
  void SetTargetDatum(std::int32_t v) { targetDatum_ = v; Touch(); }
  void SetReferenceEllipsoid(const DbEllipsoidRefC& e) { ellipsoid_ = e; Touch(); }
  std::int32_t GetKind() const { return kind_; }
  StringC GetName() const { return name_; }
  std::int32_t GetTargetDatum() const { return targetDatum_; }
  const DbEllipsoidRefC& GetReferenceEllipsoid() const { return ellipsoid_; }

 private:
  friend class detail::DatabaseImpl;
  std::int32_t kind_ = 0, targetDatum_ = 0;
  StringC name_;
  DbEllipsoidRefC ellipsoid_;
  std::int64_t ellipsoidId_ = 0;  // as stored, when the ellipsoid is not loaded
};

// A point's identity (its point id).
class DbAbstractPointC : public DbObjectC {
 public:
  static DbAbstractPointC* CreateAbstractPoint(DbDatabaseC& database);
  void SetPointId(const StringC& v) { pointId_ = v; Touch(); }
  StringC GetPointId() const { return pointId_; }

 private:
  friend class detail::DatabaseImpl;
  StringC pointId_;
};

// Enumeration of the technical point's coordinate class (15: imported).
using CoordinateClassEnumT = std::int32_t;

// A measured position of an abstract point.
class DbTechnicalPointC : public DbObjectC {
 public:
  static DbTechnicalPointC* CreateTechnicalPoint(DbDatabaseC& database);
  void SetPosition(const SDI::PositionC& v) { position_ = v; Touch(); }
  void SetCoordinateClass(CoordinateClassEnumT v) { coordinateClass_ = v; Touch(); }
  void SetTimeStamp(double v) { timeStamp_ = v; Touch(); }
  void SetAbstractPoint(const DbAbstractPointRefC& p) { abstractPoint_ = p; Touch(); }
  const SDI::PositionC& GetPosition() const { return position_; }
  CoordinateClassEnumT GetCoordinateClass() const { return coordinateClass_; }
  double GetTimeStamp() const { return timeStamp_; }
  const DbAbstractPointRefC& GetAbstractPoint() const { return abstractPoint_; }

 private:
  friend class detail::DatabaseImpl;
  SDI::PositionC position_;
  CoordinateClassEnumT coordinateClass_ = 0;
  double timeStamp_ = 0.0;
  DbAbstractPointRefC abstractPoint_;
  std::int64_t abstractPointId_ = 0;  // as stored, when the abstract point is not loaded
};

// A feature: an id, times, display attributes and a geometry (polyline, area or terrain model).
class DbFeatureC : public DbObjectC {
 public:
  DbFeatureC() = default;  // a template for searches
  static DbFeatureC* CreateFeature(DbDatabaseC& database);

  void SetFeatureId(const StringC& v) { featureId_ = v; Touch(); }
  void SetFeatureType(std::int32_t v) { featureType_ = v; Touch(); }
  void SetCreationTime(double v) { creationTime_ = v; Touch(); }
  void SetModificationTime(double v) { modificationTime_ = v; Touch(); }
  void SetStoredPointKind(std::int32_t v) { storedPointKind_ = v; Touch(); }
  void SetDisplayAttributes(const SDI::DisplayAttributesC& v) { display_ = v; Touch(); }
  // The feature's geometry. A geometry allocated with new (GMP::RefCountC::operator new) is
  // held by reference: the feature and the caller share that object. Any other (a local, a
  // member) is copied. Written at the next Checkpoint or Commit, replacing what was stored.
  void SetGeometry(const GMP::GeometryC& geometry);
  void SetGeometry(const GMP::GeometryC* geometry);  // null: no geometry
  // The geometry the database holds for the feature (loaded from the file on first use), or
  // null when it has none. For a surface feature, its terrain model.
  GMP::RefCountPtrC<GMP::GeometryC> GetGeometry();

  StringC GetFeatureId() const { return featureId_; }
  std::int32_t GetFeatureType() const { return featureType_; }
  double GetCreationTime() const { return creationTime_; }
  double GetModificationTime() const { return modificationTime_; }
  std::int32_t GetStoredPointKind() const { return storedPointKind_; }
  const SDI::DisplayAttributesC& GetDisplayAttributes() const { return display_; }

 private:
  friend class detail::DatabaseImpl;
  StringC featureId_;
  std::int32_t featureType_ = 0, storedPointKind_ = 0;
  double creationTime_ = 0.0, modificationTime_ = 0.0;
  SDI::DisplayAttributesC display_;
  GMP::RefCountPtrC<GMP::GeometryC> geometry_;
  std::int32_t storedGeometryKind_ = 0;  // as stored: 0 none, else GMP::GeometryKindT
  bool geometryLoaded_ = true;
  bool geometryDirty_ = false;
};

// A group of code descriptors, found by its name.
class DbCodeGroupC : public DbObjectC {
 public:
  DbCodeGroupC() = default;  // a template for searches and creation
  // Creates a group that takes the template's name.
  static DbCodeGroupC* CreateCodeGroup(DbDatabaseC& database, const DbCodeGroupC& templ);
  void SetName(const StringC& v) { name_ = v; Touch(); }
  StringC GetName() const { return name_; }

 private:
  friend class detail::DatabaseImpl;
  StringC name_;
};

// A code: its id, description and intended use, in a group.
class DbCodeDescriptorC : public DbObjectC {
 public:
  // What the code is for (3: points, 4: line-work features).
  using IntendedUseKindT = std::int32_t;

  DbCodeDescriptorC() = default;  // a template for searches
  static DbCodeDescriptorC* CreateCodeDescriptor(DbDatabaseC& database);

  void SetCodeId(const StringC& v) { codeId_ = v; Touch(); }
  void SetDescription(const StringC& v) { description_ = v; Touch(); }
  // Also makes a search template compare the intended use.
  void SetIntendedUse(IntendedUseKindT v) { intendedUse_ = v; intendedUseSet_ = true; Touch(); }
  void SetLastModificationTime(double v) { lastModificationTime_ = v; Touch(); }
  void SetLastUsageTime(double v) { lastUsageTime_ = v; Touch(); }
  void SetCodeGroup(const DbCodeGroupRefC& g) { group_ = g; Touch(); }
  // A new instance of this code (belongs to the database). withAttributes: copy the
  // descriptor's attribute template into the instance (this store keeps none: no effect).
  DbCodeInstanceC* CreateCodeInstance(bool withAttributes);

  StringC GetCodeId() const { return codeId_; }
  StringC GetDescription() const { return description_; }
  IntendedUseKindT GetIntendedUse() const { return intendedUse_; }
  double GetLastModificationTime() const { return lastModificationTime_; }
  double GetLastUsageTime() const { return lastUsageTime_; }
  DbCodeGroupRefC GetCodeGroup();

 private:
  friend class detail::DatabaseImpl;
  StringC codeId_, description_;
  IntendedUseKindT intendedUse_ = 0;
  bool intendedUseSet_ = false;
  double lastModificationTime_ = 0.0, lastUsageTime_ = 0.0;
  DbCodeGroupRefC group_;
  std::int64_t groupId_ = 0;  // as stored, when the group is not loaded
};

// One use of a code by a point or feature.
class DbCodeInstanceC : public DbObjectC {
 public:
  void SetOwner(const DbAbstractPointRefC& owner);
  void SetOwner(const DbFeatureRefC& owner);
  // Owner kind: 0 none, 1 abstract point, 2 feature; and its object id.
  std::int32_t GetOwnerKind() const { return ownerKind_; }
  std::int64_t GetOwnerId() const;
  std::int64_t GetDescriptorId() const { return descriptorId_; }

 private:
  friend class detail::DatabaseImpl;
  friend class DbCodeDescriptorC;
  std::int32_t ownerKind_ = 0;
  std::int64_t ownerId_ = 0;
  DbAbstractPointRefC ownerPoint_;
  DbFeatureRefC ownerFeature_;
  DbCodeDescriptorRefC descriptor_;
  std::int64_t descriptorId_ = 0;
};

// Searches. A sort criterion (order, criterion): order 1 ascending, 2 descending; criterion 1
// by the key (feature id, code id, group name); equal keys newest first in ascending order
// (oldest first in descending order), and among features of one id the terrain-model features
// first (last in descending order). Find (iterator,
// template, criterion, compareType 1 = equal, reserved null) is true when an element whose key
// equals the template's exists (for descriptors also the intended use, when the template has
// one set), and leaves the iterator on the first such element in the criterion's order.
// SetupIterator leaves the iterator on the first element of the extent (IsValid false when it
// is empty); Next moves on. Modified objects are written before a search.
class DbSortCriterionC {
 public:
  DbSortCriterionC(std::int32_t order = 1, std::int32_t criterion = 1) : order_(order), criterion_(criterion) {}
  std::int32_t GetOrder() const { return order_; }
  std::int32_t GetCriterion() const { return criterion_; }

 private:
  std::int32_t order_, criterion_;
};

template <class T, class RefT>
class DbIteratorC {
 public:
  DbIteratorC() = default;
  bool IsValid() const { Fetch(); return db_ != nullptr && pos_ < ids_.size(); }
  // The element the iterator is on (a null reference when none).
  RefT GetElement() const;
  bool Next() { Fetch(); if (pos_ < ids_.size()) ++pos_; return IsValid(); }

 private:
  template <class, class, class, class> friend class DbExtentC;
  // SetupIterator only records the criterion; the extent is read on first use, so that a
  // SetupIterator followed by Find costs one indexed search.
  void Fetch() const;
  DbDatabaseC* db_ = nullptr;
  mutable std::vector<std::int64_t> ids_;
  mutable bool pendingSetup_ = false;
  DbSortCriterionC criterion_;
  std::size_t pos_ = 0;
  mutable RefT current_;
};

template <class T, class RefT, class CritT, class IterT>
class DbExtentC {
 public:
  // persistentOnly: only objects of the database (the only kind there is here).
  DbExtentC(DbDatabaseC& database, bool persistentOnly) : db_(&database) { (void)persistentOnly; }
  void SetupIterator(const CritT& criterion, IterT& iterator);
  bool Find(IterT& iterator, const T& templ, const CritT& criterion, std::int32_t compareType, void* reserved);

 private:
  DbDatabaseC* db_;
};

class DbFeatureSortCriterionC : public DbSortCriterionC { public: using DbSortCriterionC::DbSortCriterionC; };
class DbCodeDescriptorSortCriterionC : public DbSortCriterionC { public: using DbSortCriterionC::DbSortCriterionC; };
class DbCodeGroupSortCriterionC : public DbSortCriterionC { public: using DbSortCriterionC::DbSortCriterionC; };

class DbFeatureIteratorC : public DbIteratorC<DbFeatureC, DbFeatureRefC> {};
class DbCodeDescriptorIteratorC : public DbIteratorC<DbCodeDescriptorC, DbCodeDescriptorRefC> {};
class DbCodeGroupIteratorC : public DbIteratorC<DbCodeGroupC, DbCodeGroupRefC> {};

class DbFeatureExtentC
    : public DbExtentC<DbFeatureC, DbFeatureRefC, DbFeatureSortCriterionC, DbFeatureIteratorC> {
 public:
  using DbExtentC::DbExtentC;
};
class DbCodeDescriptorExtentC : public DbExtentC<DbCodeDescriptorC, DbCodeDescriptorRefC,
                                                 DbCodeDescriptorSortCriterionC, DbCodeDescriptorIteratorC> {
 public:
  using DbExtentC::DbExtentC;
};
class DbCodeGroupExtentC
    : public DbExtentC<DbCodeGroupC, DbCodeGroupRefC, DbCodeGroupSortCriterionC, DbCodeGroupIteratorC> {
 public:
  using DbExtentC::DbExtentC;
};

}  // namespace ODM
