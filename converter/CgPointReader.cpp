// Coordinate-geometry points (see CgPointReader.h).
#include "converter/CgPointReader.h"

#include <cmath>

#include "converter/ElementReader.h"
#include "converter/FeatureCodes.h"
#include "converter/ProgressDialog.h"

namespace sorvan {

// Turns the attributes and coordinate text of one point into member fields, then stores those
// fields in the job database. Read has to come before Write, which gets only the database and
// works from whatever the fields hold. The fields outlive a point, so Read sets id, code and
// description anew on every call, even when the coordinates then fail to parse and it returns
// false.
bool CgPointReaderC::Read(std::string_view attributes, std::string_view text, double factor) {
  static constexpr std::string_view kNames[3] = {"name", "code", "desc"};
  bool found[3];
  GetAttributes(attributes, kNames, values_, found, 3);
  hasName = found[0];
  // Trades buffers instead of copying; without a name attribute the value was cleared, so name
  // ends up empty.
  name.swap(values_[0]);
  if (hasName) {
    pointId = UTL::WidenUtf8(name, 16);
  } else {
    // With idCounter at 7 the point becomes L_7 and the counter moves to 8.
    pointId.Format(L"L_%d", idCounter);
    ++idCounter;
  }
  if (found[1]) {
    code = UTL::WidenUtf8(values_[1], 16);
  } else {
    // A code left from the previous point would be attached to this one by Write.
    code.Empty();
  }
  if (found[2]) {
    description = UTL::WidenUtf8(values_[2], 32);
  } else {
    description.Empty();
  }
  std::uint32_t position = 0;
  return ParseRealTuple(text, position, easting, northing, height, false, factor);
}

bool CgPointReaderC::Write(ODM::DbDatabaseC& database) {
  try {
    ODM::DbTransactionC transaction(database);
    transaction.Begin(true, false);
    double t = NextTimeStamp();
    ODM::DbAbstractPointC* abstractPoint = ODM::DbAbstractPointC::CreateAbstractPoint(database);
    abstractPoint->SetPointId(pointId);
    ODM::DbAbstractPointRefC abstractRef(abstractPoint);

    // NaN marks a point without height; zero is a real height.
    bool hasHeight = !std::isnan(height);
    SDI::CoordinateReferenceSystemC crs;
    crs.SetSystemKind(3);
    crs.SetHeightKind(hasHeight ? 2 : 0);
    SDI::CoordinatePointC coords;
    coords.SetOrd1(northing);
    coords.SetOrd2(easting);
    if (hasHeight) coords.SetOrd3(height);
    SDI::PositionC position;
    position.SetCRS(crs);
    position.SetCoordinateSourcePos(153);
    if (hasHeight) {
      position.SetCoordinateSourceHgt(153);
      position.SetCoordinateSubClass(10);
    } else {
      position.SetCoordinateSubClass(9);
    }
    position.SetInstrumentGroup(4);
    position.SetCoords(coords);

    ODM::DbTechnicalPointC* technicalPoint = ODM::DbTechnicalPointC::CreateTechnicalPoint(database);
    technicalPoint->SetPosition(position);
    technicalPoint->SetCoordinateClass(15);
    technicalPoint->SetTimeStamp(t);
    technicalPoint->SetAbstractPoint(abstractRef);

    if (!code.IsEmpty()) {
      StringC codeId;
      StringC groupWord;
      // "DXF Block TREE" gives the id "TREE": nine characters are compared, and Mid(10) also skips
      // the separator.
      if (description.Mid(0, 9) == L"DXF Block") {
        codeId = description.Mid(10);
        groupWord = L"DXF Block";
      } else {
        codeId = code;
        groupWord = L"DXF Layer";
      }
      AttachCode(database, transaction, codeId, code, groupWord, kIntendedUsePoint, abstractRef, t,
                 true);
    }
    transaction.Commit();
  } catch (const ODM::DbErrorC& error) {
    LogDbError(error);
    // Leaving here keeps a failed point out of the progress count.
    throw;
  }
  ProgressDialogC::Instance().AddPoint();
  return true;
}

}  // namespace sorvan
