// Line work: the builders of plan features and parcels (their segments collected in a polyline
// or an area and written when the CoordGeom closes), their layer code, and the builders of
// lines and circular curves (a curve of more than a half circle is split at its middle).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/Units.h"
#include "converter/jobdb/DataBaseZeno_007.h"

namespace sorvan {

// Layer code of the feature in hand.
class FeatureCodeC : public ReaderBaseC {
 public:
  // True when a code attribute was present; layerCode is taken only from code "Layer".
  bool Read(std::string_view attributes, std::string_view text);
  StringC layerCode;

 private:
  std::string value_;
};

class CurveBuilderC : public ReaderBaseC {
 public:
  void Reset();
  // "Curve" with the attribute text; "Start", "End", "Center" with the content text.
  bool Read(std::string_view tag, std::string_view text, double factor);
  // Sets a point directly (a point reference): tag "Start", "End" or "Center".
  bool SetPoint(std::string_view tag, const GMP::Point3DC& point);
  // Angle swept from start to end in the direction of travel, in [0, 2 pi).
  double Sweep() const;
  // -1 no arc; 0 the whole curve in arc; 1 split, arc holds the half asked for (empty when
  // that half could not be created).
  int MakeArc(GMP::CircularArcC& arc, bool secondHalf);

  GMP::CircularArcC firstArc;
  GMP::CircularArcC secondArc;
  GMP::Point3DC start;
  GMP::Point3DC end;
  GMP::Point3DC center;
  double radius = 0.0;
  double radiusStep = 0.0;  // one unit of the last decimal the radius is written with (metres)
  bool clockwise = false;

 private:
  std::string value_;
};

// A segment of a feature whose end points may still wait for a CgPoint further on in the
// file: a line, or a curve as its builder had it.
struct PieceC {
  bool curve = false;
  GMP::Point3DC start, end, center;
  std::string startRef, endRef, centerRef;  // names still waited for ("" when known)
  double radius = 0.0, radiusStep = 0.0;
  bool clockwise = false;
  std::uint32_t line = 0;  // of the element in the file
};

class FeatureBuilderC : public ReaderBaseC {
 public:
  void Reset();
  // PlanFeature, Parcel, CoordGeom: the feature's id from its name, or P_n.
  void StartFeature(std::string_view tag, std::string_view attributes);
  // PntList2D, PntList3D: n tuples give n - 1 line segments (heights dropped).
  bool ReadList(std::string_view tag, std::string_view text, double factor);
  // The same from the tuples of a list; false when there are none.
  bool AppendList(const std::vector<RealTupleListC::Point>& points);
  // A list read in pieces, its segments appended as its tuples come: BeginList, then
  // AppendListPart with the tuples of each piece in order. AbandonList takes the list's
  // segments away again (the pieces were not the list's text after all).
  void BeginList();
  void AppendListPart(const std::vector<RealTupleListC::Point>& points);
  void AbandonList();
  void EndList() { listOpen_ = false; }
  void AppendSegment(const GMP::SegmentC& segment);
  // A curve as its builder holds it: split into two halves beyond a half circle; a half that
  // could not be created is not appended, and without a first half the curve is dropped.
  void AppendCurve(CurveBuilderC& curve);
  // A segment that waits for a point: it and every later segment are held as pieces.
  void AppendPiece(PieceC piece);
  bool Waiting() const { return !pieces.empty(); }
  // Names still waited for, counted once per reference.
  int Unresolved() const;
  // Gives every reference to name the point; true when one matched.
  bool Resolve(const std::string& name, const GMP::Point3DC& point);
  // Appends the held pieces to the geometry; a piece still waiting is left out and its
  // names are added to unresolved (name, line).
  void BuildPieces(std::vector<std::pair<std::string, std::uint32_t>>& unresolved);
  // Writes the feature in hand (one transaction); database errors are logged and re-thrown.
  bool Write(ODM::DbDatabaseC& database);

  // The geometry in hand, on the heap: the feature written takes it over (shares it) instead
  // of copying it; Reset starts new ones.
  GMP::RefCountPtrC<GMP::Polyline2DC> polyline{new GMP::Polyline2DC()};
  GMP::RefCountPtrC<GMP::Area2DC> area{new GMP::Area2DC()};
  bool isParcel = false;
  StringC featureId;
  FeatureCodeC code;
  std::vector<PieceC> pieces;  // from the first waiting segment on, in file order

 private:
  void AddToGeometry(const GMP::SegmentC& segment);
  RealTupleListC list_;
  // The list being appended: its last point, and where the geometry and the held pieces
  // stood before it.
  bool listOpen_ = false, listHasPoint_ = false;
  GMP::Point3DC listLast_;
  int listSegments_ = 0;
  std::size_t listPieces_ = 0;
  CurveBuilderC pieceCurve_;  // builds held curves (a builder made later would reset the clock)
  std::string value_;
};

class LineBuilderC : public ReaderBaseC {
 public:
  // "Line" with the attribute text; "Start" or "End" with the content text.
  bool Read(std::string_view tag, std::string_view text, double factor);
  // Sets the start (or end) point directly (a point reference).
  void SetPoint(bool start, const GMP::Point3DC& point);
  // A line outside any CoordGeom, as a feature of its own. False when it could not be made
  // into a polyline (nothing written).
  bool Write(ODM::DbDatabaseC& database);

  GMP::LineC line;
  StringC lineId;

 private:
  std::string value_;
};


}  // namespace sorvan
