// Line work: the builders of plan features and parcels (their segments collected in a polyline
// or an area and written when the CoordGeom closes), their layer code, and the builders of
// lines and circular curves (a curve of more than a half circle is split at its middle).
#pragma once

#include <string>
#include <string_view>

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

class FeatureBuilderC : public ReaderBaseC {
 public:
  void Reset();
  // PlanFeature, Parcel, CoordGeom: the feature's id from its name, or P_n.
  void StartFeature(std::string_view tag, std::string_view attributes);
  // PntList2D, PntList3D: n tuples give n - 1 line segments (heights dropped).
  bool ReadList(std::string_view tag, std::string_view text, double factor);
  void AppendSegment(const GMP::SegmentC& segment);
  // Writes the feature in hand (one transaction); database errors are logged and re-thrown.
  bool Write(ODM::DbDatabaseC& database);

  GMP::Polyline2DC polyline;
  GMP::Area2DC area;
  bool isParcel = false;
  StringC featureId;
  FeatureCodeC code;

 private:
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
  bool clockwise = false;

 private:
  std::string value_;
};

}  // namespace sorvan
