// ODM on SQLite: connection, database, transactions, objects, searches (see database_impl.h
// for the object life cycle and schema.cpp for the file layout).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "platform/jobdb/database_impl.h"
#include "platform/jobdb/gpkg.h"
#include "platform/jobdb/schema.h"

namespace ODM {

using jobdb::Fail;
using jobdb::Stmt;

// ---------------------------------------------------------------------------------------------
// DbErrorC

void DbErrorC::appendToErrorString(const char* text, const char* file, const char* function, int line) {
  if (text) message_ += text;
  if (file || function) {
    message_ += " (";
    if (file) message_ += file;
    if (function) {
      if (file) message_ += ", ";
      message_ += function;
    }
    if (line > 0) {
      // Appended piecewise: GCC 12 at -O3 reports a false -Wrestrict on "literal" + string.
      message_ += ':';
      message_ += std::to_string(line);
    }
    message_ += ")";
  }
}

// ---------------------------------------------------------------------------------------------
// DbConnectionC

namespace {

// A bare "c:" counts too; the part after the colon is not looked at here.
bool IsDrivePath(const std::string& p) {
  return p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// Makes dir (mode 0700) unless it exists; refuses a symbolic link, a non-folder and, when
// mustOwn, a folder that belongs to another user. A folder of ours with wider rights is
// narrowed to 0700.
void SafeFolder(const std::string& dir, bool mustOwn) {
  // Creating first and accepting EEXIST leaves no gap between a test and the creation; the checks
  // below then judge whatever stands there.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Fail(DbErrorC::kCannotOpen, "job database: cannot create folder " + dir + ": " + std::strerror(errno));
  }
  struct stat st {};
  // lstat, not stat: stat follows a link, so the S_ISLNK test below could never be true.
  if (::lstat(dir.c_str(), &st) != 0) {
    Fail(DbErrorC::kCannotOpen, "job database: cannot inspect folder " + dir + ": " + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) Fail(DbErrorC::kUnsafeRoot, "job database: folder is a symbolic link: " + dir);
  if (!S_ISDIR(st.st_mode)) Fail(DbErrorC::kUnsafeRoot, "job database: not a folder: " + dir);
  if (mustOwn) {
    if (st.st_uid != ::geteuid()) Fail(DbErrorC::kUnsafeRoot, "job database: folder belongs to another user: " + dir);
    // 077 selects the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0 and
    // skips the chmod.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
      Fail(DbErrorC::kUnsafeRoot, "job database: cannot restrict folder " + dir);
    }
  }
}

// Any failure of stat reads as "absent", including a link whose target is gone.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Refusing separators, "." and ".." keeps the path built by GetDatabasePath directly inside the
// root folder. Null is treated as empty and refused.
void CheckName(const char* name) {
  const std::string n = name ? name : "";
  if (n.empty() || n == "." || n == ".." || n.size() > 200 || n.find_first_of("/\\") != std::string::npos) {
    Fail(DbErrorC::kBadName, "job database: not a plain database name: \"" + n + "\"");
  }
}

}  // namespace

// An ordinary root must already exist and is returned unchanged. A drive path is mapped below a
// per-user temporary folder, which is created as needed: with TMPDIR unset and user id 1000,
// "C:\Temp\GeoData" becomes "/tmp/orvex-1000/c/Temp/GeoData".
std::string DbConnectionC::MapRoot(const std::string& root) {
  if (!IsDrivePath(root)) {
    struct stat st {};
    if (root.empty() || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      Fail(DbErrorC::kCannotOpen, "job database: no such folder: " + root);
    }
    return root;
  }
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, since the mapped folder would then depend on the current
  // directory.
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // The user id in the name keeps users of one shared temporary folder apart; SafeFolder would
  // refuse a folder owned by someone else.
  std::string dir = base + "/orvex-" + std::to_string(::geteuid());
  SafeFolder(dir, true);
  // "c:\Temp\GeoData" -> <dir>/c/Temp/GeoData; "." and ".." parts are dropped.
  std::string part(1, static_cast<char>(root[0] >= 'A' && root[0] <= 'Z' ? root[0] - 'A' + 'a' : root[0]));
  // The drive letter is lower-cased, so "C:" and "c:" share a folder; the other parts keep their
  // case.
  dir += "/" + part;
  SafeFolder(dir, true);
  std::size_t i = 2;
  // i may equal root.size(), as for "c:" or after a trailing separator: substr then gives an empty
  // part, which is skipped, and the loop ends at npos.
  while (i <= root.size()) {
    const std::size_t j = root.find_first_of("\\/", i);
    const std::string comp = root.substr(i, (j == std::string::npos ? root.size() : j) - i);
    // A ".." is skipped, not resolved: "c:\a\..\b" maps to c/a/b. The result therefore cannot
    // climb out of the drive's folder.
    if (!comp.empty() && comp != "." && comp != "..") {
      dir += "/" + comp;
      // mkdir makes one level at a time, so each parent has to be made and checked before its
      // child.
      SafeFolder(dir, true);
    }
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return dir;
}

void DbConnectionC::SelectStorageType(const char* storageType) {
  const std::string t = storageType ? storageType : "";
  if (t != "Vantor_Tessel4") Fail(DbErrorC::kUnknownStorageType, "job database: unknown storage type \"" + t + "\"");
  storageType_ = t;
}

void DbConnectionC::Connect(const char* root) {
  // MapRoot throws before anything is assigned, so a failed Connect leaves the earlier root and
  // state as they were.
  rootPath_ = MapRoot(root ? root : "");
  connected_ = true;
}

// Only builds the path; whether the file exists is left to the caller. CheckName has to run before
// name is appended, because it is what rejects null.
std::string DbConnectionC::GetDatabasePath(const char* name) const {
  if (!connected_) Fail(DbErrorC::kNotConnected, "job database: connection not connected");
  CheckName(name);
  return rootPath_ + "/" + name + ".gpkg";
}

void DbConnectionC::RemoveDatabase(const char* name) {
  const std::string path = GetDatabasePath(name);
  if (!FileExists(path)) Fail(DbErrorC::kNoSuchDatabase, std::string("job database: no database \"") + name + "\"");
  // The main file goes first, so a failure here leaves its companions untouched. The "-wal" and
  // "-shm" files are SQLite's log and shared memory; they are often absent, so the results of
  // removing them are ignored.
  if (::unlink(path.c_str()) != 0) {
    Fail(DbErrorC::kCannotOpen, "job database: cannot remove " + path + ": " + std::strerror(errno));
  }
  ::unlink((path + "-wal").c_str());
  ::unlink((path + "-shm").c_str());
}

void DbConnectionC::CreateDatabase(const char* name) {
  const std::string path = GetDatabasePath(name);
  if (FileExists(path)) Fail(DbErrorC::kDatabaseExists, std::string("job database: database \"") + name + "\" exists");
  // Constructing the object creates the file and its schema; its destructor closes it again at
  // once.
  detail::DatabaseImpl created(path, kOpenReadWriteCreate);
}

void DbConnectionC::Disconnect() {
  connected_ = false;
  rootPath_.clear();
}

// ---------------------------------------------------------------------------------------------
// DbDatabaseC

DbDatabaseC::DbDatabaseC() = default;
DbDatabaseC::~DbDatabaseC() {
  try {
    Close();
  } catch (...) {  // a destructor must not throw; Close reports to a caller that calls it
  }
}

// Only the address is kept, so the connection must outlive every later Open.
void DbDatabaseC::UseConnection(DbConnectionC& connection) { connection_ = &connection; }

void DbDatabaseC::Open(const char* name, int mode) {
  // The range test relies on the open modes being consecutive numbers from kOpenReadOnly to
  // kOpenReadWriteCreate.
  if (mode < kOpenReadOnly || mode > kOpenReadWriteCreate) {
    Fail(DbErrorC::kInvalidArgument, "job database: unknown open mode " + std::to_string(mode));
  }
  if (!name) Fail(DbErrorC::kInvalidArgument, "job database: no database name");
  // Without a connection the name is used as a file path as it stands: no name check and no
  // ".gpkg" added.
  const std::string path = connection_ ? connection_->GetDatabasePath(name) : std::string(name);
  // The path is worked out first, so a bad name leaves the current database open. If opening the
  // new file fails, the object stays closed.
  Close();
  impl_ = std::make_unique<detail::DatabaseImpl>(path, mode);
}

void DbDatabaseC::Close() {
  if (!impl_) return;
  std::unique_ptr<detail::DatabaseImpl> impl;
  // impl_ is emptied before the commit, so the object counts as closed even if CommitPending
  // throws; the local pointer then destroys the implementation. A transaction still active is not
  // committed here but rolled back by that destructor.
  impl.swap(impl_);
  impl->CommitPending();  // an error is reported; the file is closed either way
}

bool DbDatabaseC::IsOpen() const { return impl_ != nullptr; }

const std::string& DbDatabaseC::GetFilePath() const {
  static const std::string none;
  return impl_ ? impl_->Path() : none;
}

detail::DatabaseImpl& DbDatabaseC::Impl() const {
  if (!impl_) Fail(DbErrorC::kNotOpen, "job database: database not open");
  return *impl_;
}

void DbDatabaseC::SetSpecificParameter(const char* key, const wchar_t* value) {
  const std::string k = key ? key : "";
  // The interval is applied before it is stored: SetCommitInterval throws inside a transaction,
  // and the old parameter then stays. L"50" gives 50 ms; null, text without a number or a negative
  // value turns grouping off.
  if (k == "CommitInterval") Impl().SetCommitInterval(value ? static_cast<int>(std::wcstol(value, nullptr, 10)) : 0);
  Impl().Params()[k] = StringC(value);
}

void DbDatabaseC::CommitPending() { Impl().CommitPending(); }

StringC DbDatabaseC::GetSpecificParameter(const char* key) const {
  auto& p = Impl().Params();
  auto it = p.find(key ? key : "");
  return it == p.end() ? StringC() : it->second;
}

DbJobRefC DbDatabaseC::GetJobObject() { return DbJobRefC(Impl().Job()); }

// ---------------------------------------------------------------------------------------------
// DbTransactionC

DbTransactionC::~DbTransactionC() {
  // A transaction left without Commit is rolled back. Closing the database has already ended it
  // and cleared active_.
  if (active_ && db_->IsOpen()) {
    try {
      db_->Impl().Rollback(this);
    } catch (...) {  // a destructor must not throw; the connection is rolled back by SQLite
    }
  }
}

void DbTransactionC::Begin(bool forUpdate, bool wait) {
  (void)wait;
  // Begin does not nest: a repeated call changes nothing, and a single Commit ends the
  // transaction.
  if (active_) return;
  auto& impl = db_->Impl();
  // forUpdate serves only this check. A writable database takes SQLite's write lock with BEGIN
  // IMMEDIATE either way, waiting up to the 5 s busy timeout whatever wait says.
  if (forUpdate && impl.ReadOnly()) Fail(DbErrorC::kReadOnly, "job database: opened read-only");
  impl.Begin(this);
}

void DbTransactionC::Checkpoint() {
  if (!active_) Fail(DbErrorC::kNoTransaction, "job database: checkpoint without an active transaction");
  // If writing the changed objects fails, the transaction is rolled back before the error is
  // rethrown, so it is no longer active afterwards.
  db_->Impl().Checkpoint(this);
}

void DbTransactionC::Commit() {
  if (!active_) Fail(DbErrorC::kNoTransaction, "job database: commit without an active transaction");
  // A failed commit also ends the transaction; a Rollback after it does nothing.
  db_->Impl().Commit(this);
}

void DbTransactionC::Rollback() {
  if (active_) db_->Impl().Rollback(this);
}

// ---------------------------------------------------------------------------------------------
// DbObjectC and the object classes

void DbObjectC::mark_modified() { Touch(); }

void DbObjectC::ModifyStatus(std::uint32_t setBits, std::uint32_t clearBits) {
  // Clearing wins over setting: status 1 with setBits 6 and clearBits 2 gives 7, then 5.
  status_ = (status_ | setBits) & ~clearBits;
  Touch();
}

void DbObjectC::Touch() {
  // Dropping an object sets detached_ but leaves owner_ as it is, so the flag is what keeps a
  // surviving object from calling into a closed database.
  if (owner_ && !detached_) owner_->MarkDirty(this);
}

void DbObjectC::Release() const {
  // Reaching zero does not always delete. A detached object goes at once; a clean one marked for
  // eviction is first taken out of the owner's lists, which hold bare pointers; any other waits
  // for the end of its transaction or for Close.
  if (--refs_ > 0) return;
  auto* self = const_cast<DbObjectC*>(this);
  if (detached_) {
    delete self;
  } else if (evictOnZero_ && !dirty_ && owner_) {
    owner_->Forget(self);
    delete self;
  }
}

namespace {
template <class T>
T* CreateIn(DbDatabaseC& database, detail::ObjectKindT kind) {
  // Adopt throws on a read-only database or outside a transaction, and the unique_ptr then frees
  // the object. Afterwards the database's lists keep it alive, but the caller must take a
  // reference before the transaction ends, or it is deleted there.
  auto obj = std::make_unique<T>();
  database.Impl().Adopt(obj.get(), kind);
  return obj.release();
}
}  // namespace

// The object classes' constructors are private to their friends or public defaults; the
// create operations make them here.
DbEllipsoidC* DbEllipsoidC::CreateEllipsoid(DbDatabaseC& database) {
  return CreateIn<DbEllipsoidC>(database, detail::kEllipsoid);
}
DbTransformationSetC* DbTransformationSetC::CreateTransformationSet(DbDatabaseC& database) {
  return CreateIn<DbTransformationSetC>(database, detail::kTransformationSet);
}
DbAbstractPointC* DbAbstractPointC::CreateAbstractPoint(DbDatabaseC& database) {
  return CreateIn<DbAbstractPointC>(database, detail::kAbstractPoint);
}
DbTechnicalPointC* DbTechnicalPointC::CreateTechnicalPoint(DbDatabaseC& database) {
  return CreateIn<DbTechnicalPointC>(database, detail::kTechnicalPoint);
}
DbFeatureC* DbFeatureC::CreateFeature(DbDatabaseC& database) {
  return CreateIn<DbFeatureC>(database, detail::kFeature);
}
DbCodeGroupC* DbCodeGroupC::CreateCodeGroup(DbDatabaseC& database, const DbCodeGroupC& templ) {
  auto* g = CreateIn<DbCodeGroupC>(database, detail::kCodeGroup);
  // Only the name is copied; the group has its own id. No Touch is needed, as Adopt has already
  // queued the object for writing.
  g->name_ = templ.name_;
  return g;
}
DbCodeDescriptorC* DbCodeDescriptorC::CreateCodeDescriptor(DbDatabaseC& database) {
  return CreateIn<DbCodeDescriptorC>(database, detail::kCodeDescriptor);
}

DbCodeInstanceC* DbCodeDescriptorC::CreateCodeInstance(bool withAttributes) {
  (void)withAttributes;
  if (!Owner()) Fail(DbErrorC::kInvalidArgument, "job database: code instance of a descriptor not in a database");
  auto inst = std::make_unique<DbCodeInstanceC>();
  Owner()->Adopt(inst.get(), detail::kCodeInstance);
  // The reference keeps the descriptor loaded as long as the instance lives; the id is what
  // reaches the file.
  inst->descriptor_ = DbCodeDescriptorRefC(this);
  inst->descriptorId_ = GetObjectId();
  return inst.release();
}

DbCodeGroupRefC DbCodeDescriptorC::GetCodeGroup() {
  // The group is loaded on first request and then kept. Id 0 means no group; a missing row leaves
  // the reference empty, so the next call looks again.
  if (!group_ && groupId_ != 0 && Owner()) group_ = DbCodeGroupRefC(Owner()->LoadCodeGroup(groupId_));
  return group_;
}

void DbCodeInstanceC::SetOwner(const DbAbstractPointRefC& owner) {
  // Kind 1 is a point, 2 a feature, 0 no owner. The other reference must be cleared:
  // FlushCodeInstance takes the id from whichever is set, the feature last, so a stale feature
  // would replace the point's id.
  ownerKind_ = owner ? 1 : 0;
  ownerPoint_ = owner;
  ownerFeature_ = DbFeatureRefC();
  ownerId_ = owner ? owner->GetObjectId() : 0;
  Touch();
}

void DbCodeInstanceC::SetOwner(const DbFeatureRefC& owner) {
  ownerKind_ = owner ? 2 : 0;
  ownerFeature_ = owner;
  ownerPoint_ = DbAbstractPointRefC();
  ownerId_ = owner ? owner->GetObjectId() : 0;
  Touch();
}

std::int64_t DbCodeInstanceC::GetOwnerId() const { return ownerId_; }

void DbFeatureC::SetGeometry(const GMP::GeometryC& geometry) {
  // A heap geometry is shared, not copied: changing it later needs another SetGeometry to be
  // written. One that is not on the heap is cloned, because the counted pointer would otherwise
  // end up deleting it.
  if (geometry.IsOnHeap()) {
    geometry_ = GMP::RefCountPtrC<GMP::GeometryC>(const_cast<GMP::GeometryC*>(&geometry));
  } else {
    geometry_ = GMP::RefCountPtrC<GMP::GeometryC>(geometry.Clone());
  }
  geometryLoaded_ = true;
  // Kept apart from the object's own dirty mark, so that a change of attributes alone does not
  // rewrite all segment or triangle rows.
  geometryDirty_ = true;
  Touch();
}

void DbFeatureC::SetGeometry(const GMP::GeometryC* geometry) {
  if (geometry) {
    SetGeometry(*geometry);
    return;
  }
  geometry_.reset();
  // "No geometry" counts as loaded, or GetGeometry would fetch the old shape from the file; the
  // dirty mark makes the next flush delete its rows.
  geometryLoaded_ = true;
  geometryDirty_ = true;
  Touch();
}

GMP::RefCountPtrC<GMP::GeometryC> DbFeatureC::GetGeometry() {
  // LoadFeature reads only the geometry's kind; the shape itself is fetched here on first use.
  if (!geometryLoaded_ && Owner()) Owner()->LoadGeometry(this);
  return geometry_;
}

// ---------------------------------------------------------------------------------------------
// Iterators and extents

namespace {
// The unnamed pointer only selects the overload by element type, so the iterator template can call
// one name for each kind. An id without a row gives an empty reference.
DbFeatureRefC LoadElement(detail::DatabaseImpl& impl, DbFeatureC*, std::int64_t id) {
  return DbFeatureRefC(impl.LoadFeature(id));
}
DbCodeGroupRefC LoadElement(detail::DatabaseImpl& impl, DbCodeGroupC*, std::int64_t id) {
  return DbCodeGroupRefC(impl.LoadCodeGroup(id));
}
DbCodeDescriptorRefC LoadElement(detail::DatabaseImpl& impl, DbCodeDescriptorC*, std::int64_t id) {
  return DbCodeDescriptorRefC(impl.LoadCodeDescriptor(id));
}
// A null t asks for all elements, otherwise those whose key equals that of t.
std::vector<std::int64_t> Search(detail::DatabaseImpl& impl, const DbFeatureC* t, const DbSortCriterionC& c) {
  return impl.FindFeatures(t, c);
}
std::vector<std::int64_t> Search(detail::DatabaseImpl& impl, const DbCodeGroupC* t, const DbSortCriterionC& c) {
  return impl.FindCodeGroups(t, c);
}
std::vector<std::int64_t> Search(detail::DatabaseImpl& impl, const DbCodeDescriptorC* t, const DbSortCriterionC& c) {
  return impl.FindCodeDescriptors(t, c);
}
}  // namespace

template <class T, class RefT>
void DbIteratorC<T, RefT>::Fetch() const {
  // The search runs once, on first use, and its ids are a snapshot: elements added later do not
  // appear.
  if (!pendingSetup_) return;
  pendingSetup_ = false;
  ids_ = Search(db_->Impl(), static_cast<const T*>(nullptr), criterion_);
}

template <class T, class RefT>
RefT DbIteratorC<T, RefT>::GetElement() const {
  if (!IsValid()) return RefT();
  // Objects are loaded one at a time; current_ holds a reference to the latest, so it stays in
  // memory until another takes its place.
  current_ = LoadElement(db_->Impl(), static_cast<T*>(nullptr), ids_[pos_]);
  return current_;
}

template <class T, class RefT, class CritT, class IterT>
void DbExtentC<T, RefT, CritT, IterT>::SetupIterator(const CritT& criterion, IterT& iterator) {
  iterator.db_ = db_;
  iterator.ids_.clear();
  iterator.criterion_ = criterion;
  // Only marks the search as due; elements created before the iterator's first use are therefore
  // still found.
  iterator.pendingSetup_ = true;
  iterator.pos_ = 0;
  iterator.current_ = RefT();
}

template <class T, class RefT, class CritT, class IterT>
bool DbExtentC<T, RefT, CritT, IterT>::Find(IterT& iterator, const T& templ, const CritT& criterion,
                                            std::int32_t compareType, void* reserved) {
  (void)compareType;  // 1 (equal) is the only comparison offered
  (void)reserved;
  iterator.db_ = db_;
  iterator.pendingSetup_ = false;
  iterator.criterion_ = criterion;
  // Runs at once, since the result is needed for the return value and templ is not kept. Only its
  // key is compared: feature id, group name, or code id with the intended use if set.
  iterator.ids_ = Search(db_->Impl(), &templ, criterion);
  iterator.pos_ = 0;
  iterator.current_ = RefT();
  return !iterator.ids_.empty();
}

// The template bodies are in this file, so other files can link only to the types instantiated
// here. A new element type needs its LoadElement and Search overloads as well as these lines.
template class DbIteratorC<DbFeatureC, DbFeatureRefC>;
template class DbIteratorC<DbCodeGroupC, DbCodeGroupRefC>;
template class DbIteratorC<DbCodeDescriptorC, DbCodeDescriptorRefC>;
template class DbExtentC<DbFeatureC, DbFeatureRefC, DbFeatureSortCriterionC, DbFeatureIteratorC>;
template class DbExtentC<DbCodeGroupC, DbCodeGroupRefC, DbCodeGroupSortCriterionC, DbCodeGroupIteratorC>;
template class DbExtentC<DbCodeDescriptorC, DbCodeDescriptorRefC, DbCodeDescriptorSortCriterionC,
                         DbCodeDescriptorIteratorC>;

}  // namespace ODM
