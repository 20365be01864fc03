// A fault-injecting SQLite VFS for the tests: wraps the default VFS and, once armed, lets a
// given number of file writes through and fails the next ones with SQLITE_FULL (a full disk):
// only that one write (transient) or every later one (persistent). Installed as the default
// VFS for the life of the object, so that every connection the code under test opens uses it.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace jobdb_test {

// Open puts a File header in front of the default VFS's own file structure and gives SQLite the
// wrapped method table, whose methods forward to the real file. Mode, allowance and counters
// belong to this object, so writes to every file opened through it draw on one budget. It must
// outlive those connections, since their files point to its method table.
class FaultyVfs {
 public:
  enum class Mode { Off, Transient, Persistent };

  FaultyVfs() {
    // Looked up before the wrapper is registered: afterwards the default would be the wrapper
    // itself, and Open would call itself without end.
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "faulty";
    // SQLite allocates this many bytes for each file, so it must cover the header and the real
    // file structure behind it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FaultyVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  // SQLite holds the address of vfs_, and pAppData points back here; a copy would still lead to
  // the original.
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // Lets `allowed` more writes through, then fails as mode says.
  void Arm(Mode mode, long allowed) {
    mode_ = mode;
    allowed_ = allowed;
    failures_ = 0;
  }
  void Disarm() { mode_ = Mode::Off; }
  long Writes() const { return writes_; }
  long Failures() const { return failures_; }

 private:
  struct File {
    // Must stay the first member: SQLite passes a pointer to it, which F casts back to the File.
    sqlite3_file base;  // our methods
    FaultyVfs* owner;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  // Counts every attempt, failed ones too. After Arm(Transient, 2) two writes pass, the third
  // fails and switches the mode to Off, and the fourth passes; with Persistent the third and all
  // later ones fail until Disarm.
  bool Fails() {
    ++writes_;
    if (mode_ == Mode::Off) return false;
    if (allowed_ > 0) {
      --allowed_;
      return false;
    }
    ++failures_;
    if (mode_ == Mode::Transient) mode_ = Mode::Off;
    return true;
  }

  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<FaultyVfs*>(vfs->pAppData);
    File* f = F(file);
    std::memset(f, 0, sizeof(File));
    f->owner = self;
    const int rc = self->base_->xOpen(self->base_, name, f->real(), flags, outFlags);
    // Without methods there is nothing to close: base.pMethods stays null from the memset, so
    // SQLite does not call xClose.
    if (f->real()->pMethods == nullptr) return rc;
    // Rebuilt at every open and shared by all files; each wrapper still calls through the method
    // table of its own real file.
    self->methods_ = *f->real()->pMethods;
    self->Wrap();
    f->base.pMethods = &self->wrapped_;
    return rc;
  }

  void Wrap() {
    wrapped_ = methods_;
    wrapped_.xClose = [](sqlite3_file* f) {
      const int rc = F(f)->real()->pMethods->xClose(F(f)->real());
      return rc;
    };
    wrapped_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
      return F(f)->real()->pMethods->xRead(F(f)->real(), p, n, o);
    };
    wrapped_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
      // Refused before forwarding, so no byte of the write reaches the file. Truncates and syncs
      // are neither counted nor refused.
      if (F(f)->owner->Fails()) return SQLITE_FULL;
      return F(f)->real()->pMethods->xWrite(F(f)->real(), p, n, o);
    };
    wrapped_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
      return F(f)->real()->pMethods->xTruncate(F(f)->real(), n);
    };
    wrapped_.xSync = [](sqlite3_file* f, int flags) { return F(f)->real()->pMethods->xSync(F(f)->real(), flags); };
    wrapped_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
      return F(f)->real()->pMethods->xFileSize(F(f)->real(), n);
    };
    wrapped_.xLock = [](sqlite3_file* f, int l) { return F(f)->real()->pMethods->xLock(F(f)->real(), l); };
    wrapped_.xUnlock = [](sqlite3_file* f, int l) { return F(f)->real()->pMethods->xUnlock(F(f)->real(), l); };
    wrapped_.xCheckReservedLock = [](sqlite3_file* f, int* r) {
      return F(f)->real()->pMethods->xCheckReservedLock(F(f)->real(), r);
    };
    wrapped_.xFileControl = [](sqlite3_file* f, int op, void* a) {
      return F(f)->real()->pMethods->xFileControl(F(f)->real(), op, a);
    };
    wrapped_.xSectorSize = [](sqlite3_file* f) { return F(f)->real()->pMethods->xSectorSize(F(f)->real()); };
    wrapped_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return F(f)->real()->pMethods->xDeviceCharacteristics(F(f)->real());
    };
    // These entries exist only from version 2 of the table on. They need wrapping too, since the
    // base's methods would take the header for their own file structure.
    if (methods_.iVersion >= 2) {
      wrapped_.xShmMap = [](sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
        return F(f)->real()->pMethods->xShmMap(F(f)->real(), i, sz, ext, p);
      };
      wrapped_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
        return F(f)->real()->pMethods->xShmLock(F(f)->real(), o, n, fl);
      };
      wrapped_.xShmBarrier = [](sqlite3_file* f) { F(f)->real()->pMethods->xShmBarrier(F(f)->real()); };
      wrapped_.xShmUnmap = [](sqlite3_file* f, int d) { return F(f)->real()->pMethods->xShmUnmap(F(f)->real(), d); };
    }
    if (methods_.iVersion >= 3) {
      wrapped_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return F(f)->real()->pMethods->xFetch(F(f)->real(), o, n, p);
      };
      wrapped_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return F(f)->real()->pMethods->xUnfetch(F(f)->real(), o, p);
      };
    }
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  sqlite3_io_methods wrapped_{};
  Mode mode_ = Mode::Off;
  long allowed_ = 0;
  long writes_ = 0;
  long failures_ = 0;
};

}  // namespace jobdb_test
