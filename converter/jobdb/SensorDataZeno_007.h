// Sensor data of the job-database family (namespace SDI) as the converter calls it: the
// reference system, ordinates and position of a technical point, and a feature's display
// attributes. Plain values; enumeration values are passed and stored as their numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace SDI {

// Enumerations of the library; the converter passes the numbers its writers name.
using CoordSystemKindT = std::int32_t;        // 3: local grid (easting/northing/height)
using HeightKindT = std::int32_t;             // 0: no height; 2: orthometric height
using CoordinateSourceEnumT = std::int32_t;   // 153: imported from a file
using CoordinateSubClassEnumT = std::int32_t; // 9: position only; 10: position and height
using InstrumentGroupKindT = std::int32_t;    // 4: office software

class CoordinateReferenceSystemC {
 public:
  void SetSystemKind(CoordSystemKindT kind) { systemKind_ = kind; }
  void SetHeightKind(HeightKindT kind) { heightKind_ = kind; }
  CoordSystemKindT GetSystemKind() const { return systemKind_; }
  HeightKindT GetHeightKind() const { return heightKind_; }

 private:
  CoordSystemKindT systemKind_ = 0;
  HeightKindT heightKind_ = 0;
};

// Ordinates in the order of the reference system: ord1 northing, ord2 easting, ord3 height.
// An ordinate never set is NaN.
class CoordinatePointC {
 public:
  void SetOrd1(double v) { ord_[0] = v; }
  void SetOrd2(double v) { ord_[1] = v; }
  void SetOrd3(double v) { ord_[2] = v; }
  double GetOrd1() const { return ord_[0]; }
  double GetOrd2() const { return ord_[1]; }
  double GetOrd3() const { return ord_[2]; }
  bool HasOrd3() const { return !std::isnan(ord_[2]); }

 private:
  double ord_[3] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::quiet_NaN()};
};

class PositionC {
 public:
  void SetCRS(const CoordinateReferenceSystemC& crs) { crs_ = crs; }
  void SetCoordinateSourcePos(CoordinateSourceEnumT v) { sourcePos_ = v; }
  void SetCoordinateSourceHgt(CoordinateSourceEnumT v) { sourceHgt_ = v; }
  void SetCoordinateSubClass(CoordinateSubClassEnumT v) { subClass_ = v; }
  void SetInstrumentGroup(InstrumentGroupKindT v) { instrumentGroup_ = v; }
  void SetCoords(const CoordinatePointC& coords) { coords_ = coords; }

  const CoordinateReferenceSystemC& GetCRS() const { return crs_; }
  CoordinateSourceEnumT GetCoordinateSourcePos() const { return sourcePos_; }
  CoordinateSourceEnumT GetCoordinateSourceHgt() const { return sourceHgt_; }
  CoordinateSubClassEnumT GetCoordinateSubClass() const { return subClass_; }
  InstrumentGroupKindT GetInstrumentGroup() const { return instrumentGroup_; }
  const CoordinatePointC& GetCoords() const { return coords_; }

 private:
  CoordinateReferenceSystemC crs_;
  CoordinateSourceEnumT sourcePos_ = 0;
  CoordinateSourceEnumT sourceHgt_ = 0;
  CoordinateSubClassEnumT subClass_ = 0;
  InstrumentGroupKindT instrumentGroup_ = 0;
  CoordinatePointC coords_;
};

class DisplayAttributesC {
 public:
  void SetLineStyle(std::int32_t v) { lineStyle_ = v; }
  void SetLineThickness(std::int32_t v) { lineThickness_ = v; }
  void SetColour(std::int32_t v) { colour_ = v; }
  std::int32_t GetLineStyle() const { return lineStyle_; }
  std::int32_t GetLineThickness() const { return lineThickness_; }
  std::int32_t GetColour() const { return colour_; }

 private:
  std::int32_t lineStyle_ = 0;
  std::int32_t lineThickness_ = 0;
  std::int32_t colour_ = 0;
};

}  // namespace SDI
