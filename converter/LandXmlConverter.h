// The per-call converter: the job preparation, the element loop with its stack of open
// elements and the units element, the two mode handlers, and the end-of-run report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/CgPointReader.h"
#include "converter/ElementReader.h"
#include "converter/LineWork.h"
#include "converter/SurfaceReader.h"
#include "converter/Units.h"
#include "converter/jobdb/DataBaseZeno_007.h"
#include "platform/win32/win32.h"

namespace sorvan {

inline constexpr int kStackSize = 10;
inline constexpr int kJobNameSize = 32;  // wide characters, the terminator included

// CgPoints read so far by name (metres): the targets of point references. Appended as read,
// the names in one arena; the index by name is built when a reference first asks and kept up
// to date after: a file without references pays one append a point. Among points of one
// name, the last read is found.
class PointTableC {
 public:
  void Add(std::string_view name, const GMP::Point3DC& point);
  const GMP::Point3DC* Find(std::string_view name);

 private:
  struct Entry {
    std::size_t offset, length;
    GMP::Point3DC point;
  };
  std::string_view Name(std::uint32_t entry) const {
    return std::string_view(names_).substr(entries_[entry].offset, entries_[entry].length);
  }
  void Index();
  std::string names_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry + 1 by hash of the name; 0 is free
  std::size_t indexed_ = 0, used_ = 0;
};

class LandXmlConverterC {
 public:
  LandXmlConverterC() = default;
  ~LandXmlConverterC();
  LandXmlConverterC(const LandXmlConverterC&) = delete;
  LandXmlConverterC& operator=(const LandXmlConverterC&) = delete;

  bool Init(win32::HWND hostWindow, ODM::DbDatabaseC* database, const wchar_t* jobName,
            std::int32_t mode);
  // True on completion, false after an error (logged once, shown in an "Error" box).
  bool Run(const char* fileName);

  // The generic element step: stack, units, and the mode's handler.
  void DispatchElement(const ElementC& element);
  bool HandleLineWorkElement(std::string_view tag, std::string_view attributes,
                             std::string_view text);
  bool HandleSurfaceElement(std::string_view tag, std::string_view attributes,
                            std::string_view text);

  // Members, in the order of construction.
  std::int32_t depth = -1;
  std::uint32_t unitFlags = 0;
  double linearFactor = 1.0;
  std::string elementStack[kStackSize];
  ODM::DbDatabaseC* database = nullptr;
  wchar_t jobName[kJobNameSize] = {};
  std::int32_t mode = 0;
  CgPointReaderC pointReader;
  LineBuilderC lineBuilder;
  CurveBuilderC curveBuilder;
  FeatureBuilderC featureBuilder;
  SurfaceReaderC surfaceReader;

  // Opening elements refused at the ten-level limit and not yet closed.
  std::int32_t refusedLevels = 0;

 private:
  void PrepareScratchDatabase();
  void PrepareJob();
  void CloseScratchDatabase();
  bool CoordGeomOpen() const;
  // Coordinates of the CgPoint a pntRef attribute names; false when none was read (ref then
  // holds the name, empty when there is no pntRef).
  bool ReferencedPoint(std::string_view attributes, GMP::Point3DC& point, std::string& ref);
  void RememberPoint(std::string_view attributes, std::string_view text);
  void RememberPoint(const std::string& name, const GMP::Point3DC& point);
  // A feature (or standalone line) with references to points not read yet waits for them.
  void Hold(FeatureBuilderC& feature);
  void WriteHeld(FeatureBuilderC& feature);
  void WriteAllHeld();
  // The end-of-run report: one "Attention" box (and nothing when all went well).
  void Report(bool completed, std::uint32_t skippedTriangles);

  std::unique_ptr<ODM::DbConnectionC> scratchConnection_;
  std::unique_ptr<ODM::DbDatabaseC> scratchDatabase_;
  std::optional<ODM::DbTransactionC> runTransaction_;
  // CgPoints read so far by name (metres): the targets of point references.
  PointTableC pointsByName_;
  bool surfaceInTin_ = false;  // inside a TIN Definition whose model is in hand
  std::string value_;
  std::string pointName_;
  std::uint32_t elementLine_ = 0;  // line of the element being handled
  // Point references of the Line or Curve being read that wait for a later CgPoint
  // (start, end, center), and the features that wait, with the names they wait for.
  std::string refs_[3];
  std::vector<FeatureBuilderC> held_;
  std::vector<bool> heldDone_;
  std::unordered_map<std::string, std::vector<std::size_t>> awaited_;
  std::vector<std::pair<std::string, std::uint32_t>> unresolved_;
  std::vector<std::uint32_t> cutLines_;
  std::string openAtEnd_;       // innermost element still open when the input ended
  std::int32_t tinSurfaces_ = 0;  // TIN definitions seen in mode 2 (not imported)
  std::vector<std::string> presentSurfaces_;
  // Point lists of line work are read in pieces (the reader never holds a long one whole):
  // the feature in hand takes the segments of each piece's tuples as they come, and gives
  // them back when the pieces were not the list's text, or the list's element step does not
  // take the list.
  class ListStreamC : public StreamRequestC, public TextSinkC {
   public:
    explicit ListStreamC(LandXmlConverterC& owner) : owner_(owner) {}
    TextSinkC* SinkFor(const ElementC& element) override;
    void Take(std::string_view piece, bool last) override;
    void Drop() override;
    // After the element step: a streamed list that the step did not take is taken back.
    void Settle();
    RealTupleListC tuples;
    bool ready = false;  // the element being dispatched is a list read in pieces, all in
    bool used = false;   // the element step took it

   private:
    LandXmlConverterC& owner_;
  };
  ListStreamC listStream_{*this};
};

}  // namespace sorvan
