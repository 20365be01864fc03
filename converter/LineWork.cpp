// Line work: plan features, parcels, lines and curves (see LineWork.h).
#include "converter/LineWork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "converter/ElementReader.h"
#include "converter/FeatureCodes.h"
#include "converter/ProgressDialog.h"

namespace sorvan {
namespace {

// Turns line work elements into plan geometry and stores it in the database. Points, lists and
// curves become line or arc segments, which go straight into a feature's polyline or parcel area,
// or wait in order as pieces while a point reference is open. Resolve then fills in points by name
// and BuildPieces turns the pieces into segments, which must happen before Write for them to be
// stored. Curves pass through MakeArc, which splits an arc of more than a half circle in two.
// Features and standalone lines share one storing routine, with a transaction for each.
SDI::DisplayAttributesC PlainDisplay() {
  SDI::DisplayAttributesC display;
  display.SetLineStyle(0);
  display.SetLineThickness(0);
  display.SetColour(0);
  return display;
}

// Stores one plan feature (plain display, created and modified at stamp) in a transaction
// of its own and counts it on the progress dialog; addExtras(transaction, feature) adds what
// it carries besides its geometry. A database error is logged and passed on.
template <class AddExtras>
void StorePlanFeature(ODM::DbDatabaseC& database, const StringC& featureId,
                      const GMP::GeometryC& geometry, double stamp, AddExtras&& addExtras) {
  try {
    SDI::DisplayAttributesC display = PlainDisplay();
    ODM::DbTransactionC transaction(database);
    transaction.Begin(true, false);
    ODM::DbFeatureRefC feature(ODM::DbFeatureC::CreateFeature(database));
    feature->SetFeatureId(featureId);
    feature->SetFeatureType(1);
    feature->SetCreationTime(stamp);
    feature->SetModificationTime(stamp);
    feature->ModifyStatus(0, 0);
    feature->SetStoredPointKind(1);
    feature->SetDisplayAttributes(display);
    feature->SetGeometry(geometry);
    // Runs before the commit, so what it adds is stored together with the feature or not at all.
    addExtras(transaction, feature);
    transaction.Commit();
  } catch (const ODM::DbErrorC& error) {
    LogDbError(error);
    throw;
  }
  // Reached after a successful commit; a database error leaves by the rethrow and is not counted.
  ProgressDialogC::Instance().AddLine();
}

}  // namespace

// ---------------------------------------------------------------- features

bool FeatureCodeC::Read(std::string_view attributes, std::string_view text) {
  // True means the attributes hold a "code", whatever its value; text is kept for "Layer" alone.
  if (!GetAttribute(attributes, "code", value_)) return false;
  if (value_ == "Layer") layerCode = UTL::WidenUtf8(text, 16);
  return true;
}

// New geometry objects replace the old ones instead of being emptied, so whoever still holds the
// earlier pointers keeps that geometry unchanged. The id counter is left alone, so generated ids
// go on counting from feature to feature.
void FeatureBuilderC::Reset() {
  pieces.clear();
  listOpen_ = false;
  polyline = GMP::RefCountPtrC<GMP::Polyline2DC>(new GMP::Polyline2DC());
  area = GMP::RefCountPtrC<GMP::Area2DC>(new GMP::Area2DC());
  code.layerCode.Empty();
  featureId.Empty();
  isParcel = false;
}

void FeatureBuilderC::StartFeature(std::string_view, std::string_view attributes) {
  if (GetAttribute(attributes, "name", value_)) {
    featureId = UTL::WidenUtf8(value_, 16);
  } else {
    // The counter moves for unnamed features alone: at 7, the next two without a name become P_7
    // and P_8.
    featureId.Format(L"P_%d", idCounter);
    ++idCounter;
  }
}

// Handles a list whose text is in hand as a single, last piece. The points are released after
// AppendList, which reads them by reference. False means the text gave no points.
bool FeatureBuilderC::ReadList(std::string_view tag, std::string_view text, double factor) {
  list_.Start(tag == "PntList2D", factor);
  list_.Take(text, true);
  const bool read = AppendList(list_.Points());
  list_.Release();
  return read;
}

bool FeatureBuilderC::AppendList(const std::vector<RealTupleListC::Point>& points) {
  BeginList();
  AppendListPart(points);
  // Closing the list makes it final: a later AbandonList finds nothing open and takes nothing
  // back.
  listOpen_ = false;
  return !points.empty();
}

void FeatureBuilderC::BeginList() {
  listOpen_ = true;
  listHasPoint_ = false;
  // Marks how far the geometry and the pieces reach, for AbandonList to cut back to. isParcel must
  // not change while a list is open, since it decides which geometry is counted and truncated.
  listSegments_ = isParcel ? area->GetBoundary().GetSegmentCount() : polyline->GetSegmentCount();
  listPieces_ = pieces.size();
}

void FeatureBuilderC::AppendListPart(const std::vector<RealTupleListC::Point>& points) {
  // Heights of list points are dropped.
  const double nan = GMP::GetQuietNAN4Double();
  GMP::LineC segment(nullptr);
  for (const RealTupleListC::Point& p : points) {
    const GMP::Point3DC current(p.easting, p.northing, nan);
    // The last point outlives the call, so a list read in parts has no gap between them: (0,0),
    // (10,0) in one part and (10,5) in the next give two segments, the second from (10,0) to
    // (10,5). A list of one point gives none.
    if (listHasPoint_) {
      segment.SetFromPoint(listLast_);
      segment.SetToPoint(current);
      AppendSegment(segment);
    }
    listLast_ = current;
    listHasPoint_ = true;
  }
}

void FeatureBuilderC::AbandonList() {
  if (!listOpen_) return;
  listOpen_ = false;
  if (isParcel) {
    area->GetBoundary().Truncate(listSegments_);
  } else {
    polyline->Truncate(listSegments_);
  }
  // Segments of the list may have gone to the pieces instead of the geometry, so both are cut
  // back.
  if (pieces.size() > listPieces_) pieces.resize(listPieces_);
}

// While the feature waits, a complete segment is queued too, or it would enter the geometry ahead
// of earlier pieces. An arc is kept by its ends, radius and direction, without a centre; this
// suffices because AppendCurve has already split arcs over a half circle.
void FeatureBuilderC::AppendSegment(const GMP::SegmentC& segment) {
  if (!Waiting()) {
    AddToGeometry(segment);
    return;
  }
  PieceC piece;
  piece.start = segment.GetFromPoint();
  piece.end = segment.GetToPoint();
  if (segment.GetKind() == GMP::SegmentKindT::circularArc) {
    const auto& arc = static_cast<const GMP::CircularArcC&>(segment);
    piece.curve = true;
    piece.radius = arc.GetRadius();
    piece.clockwise = arc.IsClockwise();
  }
  pieces.push_back(std::move(piece));
}

void FeatureBuilderC::AppendCurve(CurveBuilderC& curve) {
  GMP::CircularArcC arc(nullptr);
  const int r = curve.MakeArc(arc, false);
  // A negative result means no arc can be made, and the curve is left out.
  if (r < 0 || arc.IsEmpty()) return;
  AppendSegment(arc);
  if (r == 1) {
    // This overwrites arc with the second half, so the first must have been appended by now.
    curve.MakeArc(arc, true);
    if (!arc.IsEmpty()) AppendSegment(arc);
  }
}

void FeatureBuilderC::AppendPiece(PieceC piece) { pieces.push_back(std::move(piece)); }

// Counts references, not pieces: a curve waiting for its start and its center adds 2, even if both
// have the same name.
int FeatureBuilderC::Unresolved() const {
  int n = 0;
  for (const PieceC& p : pieces) n += !p.startRef.empty() + !p.endRef.empty() + !p.centerRef.empty();
  return n;
}

// Goes through all pieces, since one point may be named several times. The name must not be empty:
// a settled reference is an empty string, so an empty name would match it and overwrite its point.
bool FeatureBuilderC::Resolve(const std::string& name, const GMP::Point3DC& point) {
  bool matched = false;
  for (PieceC& p : pieces) {
    for (auto [ref, target] : {std::pair{&p.startRef, &p.start}, std::pair{&p.endRef, &p.end},
                               std::pair{&p.centerRef, &p.center}}) {
      if (*ref == name) {
        *target = point;
        ref->clear();
        matched = true;
      }
    }
  }
  return matched;
}

void FeatureBuilderC::BuildPieces(std::vector<std::pair<std::string, std::uint32_t>>& unresolved) {
  std::vector<PieceC> held;
  // The pieces are moved out first because AppendCurve ends in AppendSegment, which may push onto
  // that same vector.
  held.swap(pieces);
  for (PieceC& p : held) {
    bool waiting = false;
    for (const std::string* ref : {&p.startRef, &p.endRef, &p.centerRef}) {
      if (!ref->empty()) {
        unresolved.emplace_back(*ref, p.line);
        waiting = true;
      }
    }
    // A piece that lacks any of its points is left out, with each missing name reported; the
    // pieces around it are still built.
    if (waiting) continue;
    if (!p.curve) {
      GMP::LineC line(p.start, p.end);
      if (!line.IsEmpty()) AddToGeometry(line);
      continue;
    }
    CurveBuilderC& curve = pieceCurve_;
    curve.Reset();
    curve.start = p.start;
    curve.end = p.end;
    curve.center = p.center;
    curve.radius = p.radius;
    curve.radiusStep = p.radiusStep;
    curve.clockwise = p.clockwise;
    AppendCurve(curve);
  }
}

void FeatureBuilderC::AddToGeometry(const GMP::SegmentC& segment) {
  if (isParcel) {
    area->AddSegment(segment);
  } else {
    polyline->AddSegment(segment);
  }
}

bool FeatureBuilderC::Write(ODM::DbDatabaseC& database) {
  const GMP::GeometryC& geometry = isParcel ? static_cast<const GMP::GeometryC&>(*area)
                                            : static_cast<const GMP::GeometryC&>(*polyline);
  // One stamp serves both the feature and its layer code.
  const double t = NextTimeStamp();
  StorePlanFeature(database, featureId, geometry, t,
                   [&](ODM::DbTransactionC& transaction, const ODM::DbFeatureRefC& feature) {
                     if (!code.layerCode.IsEmpty()) {
                       AttachCode(database, transaction, code.layerCode, code.layerCode,
                                  StringC(L"DXF Layer"), kIntendedUseFeature, feature, t, false);
                     }
                   });
  return true;
}

// ---------------------------------------------------------------- lines

bool LineBuilderC::Read(std::string_view tag, std::string_view text, double factor) {
  // For a Line element, text carries the attributes; for Start and End it carries the coordinates.
  // Emptying the line keeps the ends of the previous one out of it.
  if (tag == "Line") {
    line.SetEmpty();
    if (GetAttribute(text, "name", value_)) {
      lineId = UTL::WidenUtf8(value_, 16);
    } else {
      lineId.Format(L"L_%d", idCounter);
      ++idCounter;
    }
    return true;
  }
  if (tag != "Start" && tag != "End") return false;
  std::uint32_t position = 0;
  double easting, northing, height;
  if (!ParseRealTuple(text, position, easting, northing, height, false, factor)) return false;
  SetPoint(tag == "Start", GMP::Point3DC(easting, northing, height));
  return true;
}

void LineBuilderC::SetPoint(bool isStart, const GMP::Point3DC& point) {
  if (isStart) {
    line.SetFromPoint(point);
  } else {
    line.SetToPoint(point);
  }
}

bool LineBuilderC::Write(ODM::DbDatabaseC& database) {
  // The stamp is taken even for a line that is not stored (the clock steps per line).
  const double t = NextTimeStamp();
  GMP::Polyline2DC single(nullptr);
  // The line is stored as a polyline of one segment; if the polyline refuses it, nothing is stored
  // and the result is false.
  if (single.AddSegment(line) < 0) return false;
  StorePlanFeature(database, lineId, single, t,
                   [](ODM::DbTransactionC&, const ODM::DbFeatureRefC&) {});
  return true;
}

// ---------------------------------------------------------------- curves

void CurveBuilderC::Reset() {
  firstArc.SetEmpty();
  secondArc.SetEmpty();
  start.SetEmpty();
  end.SetEmpty();
  // Read does not clear the points when a new Curve begins, so without Reset a center from the
  // curve before would decide the sweep of one that has none.
  center.SetEmpty();
  radius = 0.0;
  radiusStep = 0.0;
  clockwise = false;
}

bool CurveBuilderC::Read(std::string_view tag, std::string_view text, double factor) {
  if (tag == "Curve") {
    // A missing radius becomes 0, which MakeArc refuses.
    radius = GetAttribute(text, "radius", value_) ? ReadReal(value_) * factor : 0.0;
    // The resolution the file writes the radius with: one unit of its last decimal.
    radiusStep = factor;
    const std::size_t dot = value_.find('.');
    if (dot != std::string::npos) {
      // With a factor of 1, "9.999" gives a step of 0.001, while "250" keeps a step of 1.
      for (std::size_t k = dot + 1; k < value_.size() && value_[k] >= '0' && value_[k] <= '9'; ++k) radiusStep /= 10.0;
    }
    // Any value other than exactly "cw", or none, means counterclockwise.
    clockwise = GetAttribute(text, "rot", value_) && value_ == "cw";
    return true;
  }
  if (tag != "Start" && tag != "End" && tag != "Center") return false;
  std::uint32_t position = 0;
  double easting, northing, height;
  if (!ParseRealTuple(text, position, easting, northing, height, false, factor)) return false;
  return SetPoint(tag, GMP::Point3DC(easting, northing, height));
}

bool CurveBuilderC::SetPoint(std::string_view tag, const GMP::Point3DC& point) {
  if (tag == "Start") {
    start = point;
  } else if (tag == "End") {
    end = point;
  } else if (tag == "Center") {
    center = point;
  } else {
    return false;
  }
  return true;
}

// Angle travelled from start to end about the center, from 0 to a full turn. Swapping the ends of
// a clockwise curve lets it be measured counterclockwise too. About (0,0) from (1,0) to (0,-1),
// cross is -1 and atan2 gives -90 degrees, corrected to 270; clockwise, the swapped ends give 90.
double CurveBuilderC::Sweep() const {
  const GMP::Point3DC& a = clockwise ? end : start;
  const GMP::Point3DC& b = clockwise ? start : end;
  double ax = a.GetX() - center.GetX(), ay = a.GetY() - center.GetY();
  double bx = b.GetX() - center.GetX(), by = b.GetY() - center.GetY();
  double dot = ax * bx + ay * by;
  double cross = ax * by - ay * bx;
  // An end lying on the center has no direction; the sweep of 0 leads MakeArc to a single arc.
  if (dot == 0.0 && cross == 0.0) return 0.0;
  double sweep = std::atan2(cross, dot);
  if (sweep < 0.0) sweep += 2.0 * std::numbers::pi;
  return sweep;
}

// Returns -1 when no arc can be made, 0 when arc is the whole curve, and 1 when the curve needs
// two arcs, of which secondHalf picks one.
int CurveBuilderC::MakeArc(GMP::CircularArcC& arc, bool secondHalf) {
  if (start.IsEmpty() || end.IsEmpty()) return -1;
  // Written as a negation so that a NaN radius is refused as well.
  if (!(radius > 0.0)) return -1;
  // A half circle whose radius the file rounded (9.999 on a chord of 20): the chord may exceed
  // the diameter by the rounding of the radius's own digits (two units of its last decimal),
  // or 1e-6 of the radius, whichever is larger.
  double r = radius;
  const double halfChord = std::hypot(end.GetX() - start.GetX(), end.GetY() - start.GetY()) / 2.0;
  // For 9.999 on a chord of 20, the half chord of 10 is 0.001 too long, within the allowed 0.002,
  // so r becomes 10. A larger excess leaves r as it is.
  if (halfChord > r && halfChord - r <= std::max(2.0 * radiusStep, 1e-6 * r)) r = halfChord;
  // Without a Center the curve is the arc of at most a half circle its ends and radius make.
  const double sweep = center.IsEmpty() ? 0.0 : Sweep();
  if (sweep <= std::numbers::pi) {
    int created = firstArc.Create(start, end, r, clockwise);
    arc = firstArc;
    return created == 0 ? 0 : -1;
  }
  const GMP::Point3DC& a = clockwise ? end : start;
  const GMP::Point3DC& b = clockwise ? start : end;
  double px = a.GetX() - center.GetX(), py = a.GetY() - center.GetY();
  double qx = b.GetX() - center.GetX(), qy = b.GetY() - center.GetY();
  double mx = (px + qx) / 2.0, my = (py + qy) / 2.0;
  // Not zero here: exactly opposite ends sweep a half circle and have returned above.
  double length = std::hypot(mx, my);
  double ox = mx * radius / length, oy = my * radius / length;
  // The mean of the two radius vectors points to the middle of the shorter arc, so it is turned
  // round for the longer one. With radius 1 about (0,0), from (1,0) counterclockwise to (0,-1), it
  // gives (0.707,-0.707), turned to (-0.707,0.707): two arcs of 135 degrees.
  if (px * qy - py * qx < 0.0) {
    ox = -ox;
    oy = -oy;
  }
  GMP::Point3DC mid(center.GetX() + ox, center.GetY() + oy, GMP::GetQuietNAN4Double());
  if (!secondHalf) {
    firstArc.Create(start, mid, radius, clockwise);
    arc = firstArc;
  } else {
    secondArc.Create(mid, end, radius, clockwise);
    arc = secondArc;
  }
  // The result of Create is not looked at for a half, so the caller has to test arc for being
  // empty, as AppendCurve does.
  return 1;
}

}  // namespace sorvan
