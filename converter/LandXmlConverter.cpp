// The per-call converter (see LandXmlConverter.h).
#include "converter/LandXmlConverter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "converter/FeatureCodes.h"
#include "converter/ProgressDialog.h"

namespace sorvan {
namespace {

// An input file that cannot be opened or read: ends the run like a database error.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string InputErrorText(const char* what, const char* fileName, int error) {
  std::string text = what;
  text += " '";
  text += fileName != nullptr ? fileName : "(null)";
  text += "'";
  if (error != 0) {
    text += ": ";
    text += std::strerror(error);
  }
  return text;
}

}  // namespace

LandXmlConverterC::~LandXmlConverterC() {
  try {
    CloseScratchDatabase();
  } catch (...) {  // nothing may escape the export
  }
}

bool LandXmlConverterC::Init(win32::HWND hostWindow, ODM::DbDatabaseC* db, const wchar_t* name,
                             std::int32_t runMode) {
  depth = -1;
  refusedLevels = 0;
  for (std::string& entry : elementStack) entry.clear();
  database = db;
  // A name of 32 or more characters is cut to the 31 that the member holds.
  const wchar_t* source = name != nullptr && name[0] != L'\0' ? name : L"JobTest";
  std::size_t n = 0;
  for (; n + 1 < kJobNameSize && source[n] != L'\0'; ++n) jobName[n] = source[n];
  jobName[n] = L'\0';
  mode = runMode;
  if (hostWindow != 0) {
    ProgressDialogC& dialog = ProgressDialogC::Instance();
    dialog.Open(hostWindow);
    if (mode == 1) {
      dialog.ShowRows(true, false, true);
    } else if (mode == 2) {
      dialog.ShowRows(true, true, false);
    }
  }
  return true;
}

void LandXmlConverterC::PrepareScratchDatabase() {
  scratchDatabase_ = std::make_unique<ODM::DbDatabaseC>();
  database = scratchDatabase_.get();
  scratchConnection_ = std::make_unique<ODM::DbConnectionC>();
  scratchConnection_->SelectStorageType("Vantor_Tessel4");
  scratchConnection_->Connect("c:\\Temp\\GeoData");
  try {
    scratchConnection_->RemoveDatabase("TestDB");
  } catch (const ODM::DbErrorC& error) {
    if (error.GetKind() != ODM::DbErrorC::kNoSuchDatabase) throw;
  }
  scratchConnection_->CreateDatabase("TestDB");
  database->UseConnection(*scratchConnection_);
  database->Open("TestDB", 3);
  runTransaction_.emplace(*database);
  runTransaction_->Begin(true, false);

  ODM::DbEllipsoidC* ellipsoid = ODM::DbEllipsoidC::CreateEllipsoid(*database);
  ellipsoid->SetName(L"WGS 1984");
  ellipsoid->SetSemiMajorAxis(6378137.0);
  ellipsoid->SetFlattening(0.0033528106647474805);
  ellipsoid->mark_modified();
  ellipsoid->ModifyStatus(1, 0);
  ODM::DbEllipsoidRefC ellipsoidRef(ellipsoid);
  runTransaction_->Checkpoint();

  ODM::DbTransformationSetRefC set(ODM::DbTransformationSetC::CreateTransformationSet(*database));
  set->SetKind(0);
  set->SetName(L"<None>");
  set->ModifyStatus(1, 0);
  set->mark_modified();
  set->SetTargetDatum(0);
  set->SetReferenceEllipsoid(ellipsoidRef);
}

void LandXmlConverterC::PrepareJob() {
  ODM::DbJobRefC job = database->GetJobObject();
  if (!job->GetName().IsEmpty()) return;  // a named job keeps its name and settings
  job->SetName(StringC(jobName));
  job->SetCreator(L"");
  job->SetClient(L"");
  job->SetComment(L"");
  job->SetKind(0);
  job->SetSubKind(mode == 1 ? 7 : 0);
  job->SetAveragingMode(0);
  job->SetAvgLimitPos(0.05f);
  job->SetAvgLimitHgt(0.075f);
  job->SetAbsDiffLimitEasting(0.07f);
  job->SetAbsDiffLimitNorthing(0.07f);
  job->SetAbsDiffLimitHeight(0.07f);
  job->SetAbsDiffLimitCartesian_X(0.07f);
  job->SetAbsDiffLimitCartesian_Y(0.07f);
  job->SetAbsDiffLimitCartesian_Z(0.07f);
  job->ModifyDatumForAveraging(3, 0);
  runTransaction_->Checkpoint();
}

void LandXmlConverterC::CloseScratchDatabase() {
  runTransaction_.reset();
  if (scratchDatabase_) {
    scratchDatabase_->Close();
    if (scratchConnection_) scratchConnection_->Disconnect();
    if (database == scratchDatabase_.get()) database = nullptr;
    scratchDatabase_.reset();
    scratchConnection_.reset();
  }
}

bool LandXmlConverterC::Run(const char* fileName) {
  ResetDbErrorLog();
  ElementC element;
  LandXmlStreamC stream;
  bool completed = true;
  auto fail = [&](const char* message, bool alreadyLogged) {
    if (!alreadyLogged) {
      std::fprintf(stderr, "ERROR %s\n", message);
      std::fflush(stderr);
    }
    completed = false;
  };
  try {
    if (database == nullptr) PrepareScratchDatabase();
    database->SetSpecificParameter("SecurityLevel", L"LOW");
    if (!runTransaction_) runTransaction_.emplace(*database);
    if (!runTransaction_->Is_active()) runTransaction_->Begin(true, false);
    PrepareJob();
    runTransaction_->Commit();
    runTransaction_.reset();

    if (!stream.Open(fileName)) {
      throw InputError(InputErrorText("cannot open the input file", fileName, errno));
    }
    database->SetSpecificParameter("SecurityLevel", L"LOW");
    while (ReadElement(stream, element)) DispatchElement(element);
    if (stream.ReadFailed()) {
      throw InputError(InputErrorText("cannot read the input file", fileName, stream.ReadErrno()));
    }
    stream.Close();
    CloseScratchDatabase();
  } catch (const ODM::DbErrorC& error) {
    fail(error.GetErrorString(), DbErrorLogged());
    ODM::DbErrorC shown(error);
    shown.appendToErrorString(element.attributes.c_str(), nullptr, nullptr, 0);
    win32::MessageBoxA(0, shown.GetErrorString(), "Error", win32::MB_ICONINFORMATION | win32::MB_OK);
  } catch (const std::exception& error) {
    fail(error.what(), false);
    win32::MessageBoxA(0, error.what(), "Error", win32::MB_ICONINFORMATION | win32::MB_OK);
  } catch (...) {
    fail("unexpected failure", false);
    win32::MessageBoxA(0, "unexpected failure", "Error", win32::MB_ICONINFORMATION | win32::MB_OK);
  }
  if (!completed) {
    stream.Close();
    try {
      CloseScratchDatabase();
    } catch (...) {  // the error in hand is the one reported
    }
  }
  ProgressDialogC& dialog = ProgressDialogC::Instance();
  if (dialog.TrianglesSkipped() > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Skipped triangles %i", static_cast<int>(dialog.TrianglesSkipped()));
    win32::MessageBoxA(0, text, "Attention", win32::MB_ICONWARNING | win32::MB_OK);
  }
  ProgressDialogC::Close();
  return completed;
}

void LandXmlConverterC::DispatchElement(const ElementC& element) {
  const std::string& tag = element.tag;
  if (tag.empty() || tag[0] == '?') return;
  auto route = [this](std::string_view t, std::string_view a, std::string_view x) {
    if (mode == 1) {
      HandleSurfaceElement(t, a, x);
    } else if (mode == 2) {
      HandleLineWorkElement(t, a, x);
    }
  };
  if (tag[0] == '/') {
    if (refusedLevels > 0) {  // the close of a level refused at the limit
      --refusedLevels;
      return;
    }
    if (depth < 0) return;  // nothing is open: a stray closing tag
    elementStack[depth].clear();
    --depth;
    route(tag, element.attributes, element.text);
    return;
  }
  if (!element.closed) {
    if (depth + 1 >= kStackSize) {
      ++refusedLevels;
      return;
    }
    ++depth;
    elementStack[depth] = tag;
  }
  if ((tag == "Metric" || tag == "Imperial") && depth >= 0 && elementStack[depth] == "Units") {
    ReadLinearUnit(element.attributes, unitFlags, linearFactor);
  }
  route(tag, element.attributes, element.text);
  if (element.closed) {
    // The closing tag was consumed with the element: the handler sees it now, the stack
    // untouched (the element was never pushed).
    value_.assign(1, '/');
    value_ += tag;
    std::string closing;
    closing.swap(value_);
    route(closing, std::string_view(), std::string_view());
    value_.swap(closing);
  }
}

bool LandXmlConverterC::CoordGeomOpen() const {
  for (int i = 0; i <= depth; ++i) {
    if (elementStack[i] == "CoordGeom") return true;
  }
  return false;
}

void LandXmlConverterC::RememberPoint(std::string_view attributes, std::string_view text) {
  std::string name;
  if (!GetAttribute(attributes, "name", name)) return;
  std::uint32_t position = 0;
  double easting, northing, height;
  if (!ParseRealTuple(text, position, easting, northing, height, false, linearFactor)) return;
  pointsByName_.insert_or_assign(std::move(name), GMP::Point3DC(easting, northing, height));
}

bool LandXmlConverterC::ReferencedPoint(std::string_view attributes, GMP::Point3DC& point) {
  std::string name;
  if (!GetAttribute(attributes, "pntRef", name)) return false;
  auto found = pointsByName_.find(name);
  if (found == pointsByName_.end()) return false;
  point = found->second;
  return true;
}

bool LandXmlConverterC::HandleLineWorkElement(std::string_view tag, std::string_view attributes,
                                              std::string_view text) {
  const ElementClassC element = ClassifyElement(tag);
  const ElementKindT parent =
      depth >= 1 ? ClassifyElement(elementStack[depth]).kind : ElementKindT::unknown;
  const bool opening = !element.closing;
  const double factor = linearFactor;
  switch (element.kind) {
    case ElementKindT::unknown:
      return false;
    case ElementKindT::CgPoint:
      // Closing tags carry no content (and must not take a generated id).
      if (!opening) break;
      RememberPoint(attributes, text);
      if (depth >= 1 && elementStack[depth] == "CgPoints" &&
          pointReader.Read(attributes, text, factor)) {
        pointReader.Write(*database);
      }
      break;
    case ElementKindT::PlanFeature:
    case ElementKindT::Parcel:
      if (opening) {
        featureBuilder.Reset();
        featureBuilder.isParcel = element.kind == ElementKindT::Parcel;
        featureBuilder.StartFeature(tag, attributes);
      }
      break;
    case ElementKindT::CoordGeom:
      if (!opening) {
        featureBuilder.Write(*database);
        featureBuilder.Reset();
      } else if (featureBuilder.featureId.IsEmpty()) {
        featureBuilder.Reset();
        featureBuilder.StartFeature(tag, attributes);
      }
      break;
    case ElementKindT::Line:
      // The builders see the tag as written: a name that only begins like an entry of the
      // tag list ("Lin", "Curv") takes its kind but is not read as that element.
      if (opening) {
        lineBuilder.Read(tag, attributes, factor);
      } else if (depth >= 3 && parent == ElementKindT::CoordGeom) {
        featureBuilder.AppendSegment(lineBuilder.line);
      } else {
        lineBuilder.Write(*database);
      }
      break;
    case ElementKindT::Curve:
      if (opening) {
        curveBuilder.Reset();
        curveBuilder.Read(tag, attributes, factor);
      } else if (depth >= 3 && parent == ElementKindT::CoordGeom) {
        GMP::CircularArcC arc(nullptr);
        int r = curveBuilder.MakeArc(arc, false);
        // A half that could not be created is not appended; without a first half the
        // curve is dropped.
        if (r >= 0 && !arc.IsEmpty()) {
          featureBuilder.AppendSegment(arc);
          if (r == 1) {
            curveBuilder.MakeArc(arc, true);
            if (!arc.IsEmpty()) featureBuilder.AppendSegment(arc);
          }
        }
      }
      break;
    case ElementKindT::Start:
    case ElementKindT::End:
    case ElementKindT::Center: {
      if (!opening) break;
      GMP::Point3DC point;
      if (parent == ElementKindT::Line && element.kind != ElementKindT::Center) {
        if (!lineBuilder.Read(tag, text, factor) && (tag == "Start" || tag == "End") &&
            ReferencedPoint(attributes, point)) {
          lineBuilder.SetPoint(tag == "Start", point);
        }
      } else if (parent == ElementKindT::Curve) {
        if (!curveBuilder.Read(tag, text, factor) && ReferencedPoint(attributes, point)) {
          curveBuilder.SetPoint(tag, point);  // refuses any other name
        }
      }
      break;
    }
    case ElementKindT::PntList2D:
    case ElementKindT::PntList3D:
      // Point lists of break lines, cross sections and profiles lie outside any CoordGeom.
      if (opening && CoordGeomOpen()) {
        featureBuilder.ReadList(tag, text, factor);
      }
      break;
    case ElementKindT::Feature:
      if (opening && parent == ElementKindT::CoordGeom) featureBuilder.code.Read(attributes, text);
      break;
    case ElementKindT::IrregularLine:
      break;
  }
  return true;
}

bool LandXmlConverterC::HandleSurfaceElement(std::string_view tag, std::string_view attributes,
                                             std::string_view text) {
  if (tag == "P") {
    if (surfaceInTin_ && depth >= 4 && elementStack[depth] == "Pnts") {
      surfaceReader.ReadVertex(attributes, text, linearFactor);
    }
  } else if (tag == "F") {
    if (surfaceInTin_ && depth >= 4 && elementStack[depth] == "Faces") {
      surfaceReader.ReadFace(attributes, text);
    }
  } else if (tag == "Definition") {
    if (GetAttribute(attributes, "surfType", value_) && value_ == "TIN") {
      surfaceInTin_ = surfaceReader.StartDefinition(*database);
    } else {
      // Not a TIN: its points and faces go nowhere, no earlier model is touched.
      surfaceInTin_ = false;
      surfaceReader.DropModel();
    }
  } else if (tag == "/Definition") {
    if (surfaceInTin_ && surfaceReader.model && surfaceReader.model->GetTriangleCount() > 0) {
      surfaceReader.Write(*database);
    }
    surfaceInTin_ = false;
  } else if (tag == "Surface") {
    surfaceReader.ReadName(attributes);
  }
  return true;
}

}  // namespace sorvan
