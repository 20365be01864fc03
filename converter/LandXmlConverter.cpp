// The per-call converter (see LandXmlConverter.h).
#include "converter/LandXmlConverter.h"

#include <algorithm>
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

// Gives, for example, "cannot open the input file 'a.xml': No such file or directory". An error of
// 0 leaves out the colon and the reason, and a null name is printed as (null).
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

// Names lie end to end in names_, and an entry keeps the offset and length of its own. Nothing is
// hashed here; Index catches up at the next Find, so a file without references never pays for the
// table.
void PointTableC::Add(std::string_view name, const GMP::Point3DC& point) {
  entries_.push_back(Entry{names_.size(), name.size(), point});
  names_.append(name);
}

// Open addressing with linear probing. A slot holds an entry number plus 1, and 0 means empty. The
// slot count starts at 1024 and doubles, so it stays a power of two and "size - 1" works as the
// mask. Work resumes at indexed_, so entries hashed earlier are revisited only when the table
// grows.
void PointTableC::Index() {
  while (indexed_ < entries_.size()) {
    // Keeps at least half of the slots empty, which is what ends the probe loops. With 1024 slots
    // and used_ at 511, 512 * 2 is not above 1024 and the name goes in; at 512 the table grows to
    // 2048. An empty table grows here too, since 2 > 0.
    if ((used_ + 1) * 2 > slots_.size()) {  // grow and index everything again
      slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), 0);
      used_ = 0;
      // Reinserts just the entries below indexed_, in the order they were added, so a repeated
      // name again ends on its last entry. The current entry follows after the growth.
      for (std::size_t i = 0; i < indexed_; ++i) {
        std::size_t at = std::hash<std::string_view>{}(Name(static_cast<std::uint32_t>(i))) & (slots_.size() - 1);
        while (slots_[at] != 0 && Name(slots_[at] - 1) != Name(static_cast<std::uint32_t>(i))) {
          at = (at + 1) & (slots_.size() - 1);
        }
        if (slots_[at] == 0) ++used_;
        slots_[at] = static_cast<std::uint32_t>(i + 1);
      }
    }
    const auto entry = static_cast<std::uint32_t>(indexed_);
    std::size_t at = std::hash<std::string_view>{}(Name(entry)) & (slots_.size() - 1);
    while (slots_[at] != 0 && Name(slots_[at] - 1) != Name(entry)) at = (at + 1) & (slots_.size() - 1);
    // used_ counts distinct names: a repeated name lands on its own slot and overwrites it.
    if (slots_[at] == 0) ++used_;
    slots_[at] = entry + 1;  // the last of a name wins
    ++indexed_;
  }
}

const GMP::Point3DC* PointTableC::Find(std::string_view name) {
  Index();
  // With no points added there are no slots, and "size - 1" would wrap around to a huge mask.
  if (slots_.empty()) return nullptr;
  std::size_t at = std::hash<std::string_view>{}(name) & (slots_.size() - 1);
  while (slots_[at] != 0) {
    // The pointer leads into entries_. ReferencedPoint copies the point at once, before another
    // Add can follow.
    if (Name(slots_[at] - 1) == name) return &entries_[slots_[at] - 1].point;
    at = (at + 1) & (slots_.size() - 1);
  }
  return nullptr;
}

// Destructors are noexcept by default, so an exception leaving this one would end the process.
// After a normal Run the scratch database is closed already and the call finds nothing to do.
LandXmlConverterC::~LandXmlConverterC() {
  try {
    CloseScratchDatabase();
  } catch (...) {  // nothing may escape the export
  }
}

// Sets the state for one call and opens the dialog when there is a host window. A null db is
// accepted: Run then creates a scratch database. With a mode other than 1 or 2 the file is still
// read, but DispatchElement hands its elements to no handler.
bool LandXmlConverterC::Init(win32::HWND hostWindow, ODM::DbDatabaseC* db, const wchar_t* name,
                             std::int32_t runMode) {
  depth = -1;
  refusedLevels = 0;
  for (std::string& entry : elementStack) entry.clear();
  database = db;
  // A name of 32 or more characters is cut to the 31 that the member holds.
  const wchar_t* source = name != nullptr && name[0] != L'\0' ? name : L"JobTest";
  std::size_t n = 0;
  // "n + 1" keeps one place free for the terminator written after the loop.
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

// Builds a database of its own for a run without one from the caller. The connection must exist
// before the database can use it, and the transaction must be active before objects are created.
// It is left active: Run sees that, does not begin a second one and commits it after PrepareJob.
void LandXmlConverterC::PrepareScratchDatabase() {
  scratchDatabase_ = std::make_unique<ODM::DbDatabaseC>();
  database = scratchDatabase_.get();
  scratchConnection_ = std::make_unique<ODM::DbConnectionC>();
  scratchConnection_->SelectStorageType("Vantor_Tessel4");
  scratchConnection_->Connect("c:\\Temp\\GeoData");
  try {
    // Removes what an earlier run left under this name, so that the create below starts afresh.
    // Only the "no such database" error is passed over; others end the run.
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
  // The WGS 84 flattening, 1 / 298.257223563, to double precision.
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

// Needs an active runTransaction_. It serves the caller's database and the scratch one alike, and
// fills in the settings only when the job has no name yet.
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

// The transaction goes first, then the database is closed, then its connection, and the objects
// are freed last. A second call does nothing. A database from the caller is not closed here; just
// the transaction on it is dropped.
void LandXmlConverterC::CloseScratchDatabase() {
  runTransaction_.reset();
  if (scratchDatabase_) {
    scratchDatabase_->Close();
    if (scratchConnection_) scratchConnection_->Disconnect();
    // Keeps database from pointing at the freed object; a later Run would then create a new
    // scratch database.
    if (database == scratchDatabase_.get()) database = nullptr;
    scratchDatabase_.reset();
    scratchConnection_.reset();
  }
}

// Prepares the job, then pulls elements one by one through DispatchElement, and at the end writes
// the features still waiting for points. Exceptions from this work are turned into a log line, a
// message box and a false result. What was written before a failure is not taken back here.
bool LandXmlConverterC::Run(const char* fileName) {
  ResetDbErrorLog();
  // Declared outside the try block so that the database error handler can add the attributes of
  // the element in hand to its message.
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
    // The scratch database arrives with its transaction begun, the caller's database without one.
    if (!runTransaction_->Is_active()) runTransaction_->Begin(true, false);
    PrepareJob();
    // The job set-up is committed before the input is opened, so it stays even when the file
    // cannot be read.
    runTransaction_->Commit();
    runTransaction_.reset();

    if (!stream.Open(fileName)) {
      throw InputError(InputErrorText("cannot open the input file", fileName, errno));
    }
    database->SetSpecificParameter("SecurityLevel", L"LOW");
    // Order matters within one round. ReadElement may feed a long point list through listStream_,
    // dispatch marks that list as used, and Settle then keeps or discards it before the next
    // element can start another. elementLine_ is set before dispatch because waiting pieces copy
    // it for the report.
    while (ReadElement(stream, element, &listStream_)) {
      elementLine_ = element.line;
      DispatchElement(element);
      listStream_.Settle();
    }
    // ReadElement returns false for the end of the input and for a read error alike; this tells
    // them apart. After a read error the held features are not written.
    if (stream.ReadFailed()) {
      throw InputError(InputErrorText("cannot read the input file", fileName, stream.ReadErrno()));
    }
    cutLines_ = stream.CutLines();
    // An element is still on the stack at the end of the input: the innermost one is named in the
    // report.
    if (depth >= 0) openAtEnd_ = elementStack[depth];
    WriteAllHeld();
    stream.Close();
    CloseScratchDatabase();
  } catch (const ODM::DbErrorC& error) {
    // An error that a writer has logged is not printed again, but the message box still appears.
    fail(error.GetErrorString(), DbErrorLogged());
    // The caught error is const, so the attributes are appended to a copy.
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
  // The dialog closes first: the report comes after its last counts.
  const std::uint32_t skipped = ProgressDialogC::Instance().TrianglesSkipped();
  ProgressDialogC::Close();
  Report(completed, skipped);
  return completed;
}

// One "Attention" box, a line for each thing the run could not take as the file has it; the
// file's truncation, when it was, is the last line.
void LandXmlConverterC::Report(bool completed, std::uint32_t skippedTriangles) {
  std::string text;
  // Puts the newline between entries, not after them, so the box has no blank last line.
  auto line = [&text](const std::string& l) {
    if (!text.empty()) text += '\n';
    text += l;
  };
  if (skippedTriangles > 0) line("Skipped triangles " + std::to_string(skippedTriangles));
  for (const std::string& name : presentSurfaces_) {
    line("surface \"" + name + "\" is already in the job: its triangles were added to it");
  }
  if (!cutLines_.empty()) {
    std::string l = std::to_string(cutLines_.size()) + (cutLines_.size() == 1 ? " element" : " elements") +
                    " dropped at a quote without its end (line";
    l += cutLines_.size() == 1 ? " " : "s ";
    for (std::size_t i = 0; i < cutLines_.size(); ++i) l += (i ? ", " : "") + std::to_string(cutLines_[i]);
    line(l + ")");
  }
  if (!unresolved_.empty()) {
    std::string l = std::to_string(unresolved_.size()) + " point reference" + (unresolved_.size() == 1 ? "" : "s") +
                    " to no CgPoint of the file, left out:";
    for (std::size_t i = 0; i < unresolved_.size(); ++i) {
      l += (i ? ", \"" : " \"") + unresolved_[i].first + "\" (line " + std::to_string(unresolved_[i].second) + ")";
    }
    line(l);
  }
  if (tinSurfaces_ > 0) {
    line("the file holds " + std::to_string(tinSurfaces_) + (tinSurfaces_ == 1 ? " surface" : " surfaces") +
         ", which mode 1 imports");
  }
  // openAtEnd_ is set before the held features are written, so a failure there can leave it
  // filled; the test on completed keeps the remark out of a failed run.
  if (completed && !openAtEnd_.empty()) line("input ended inside <" + openAtEnd_ + ">");
  if (!text.empty()) win32::MessageBoxA(0, text.c_str(), "Attention", win32::MB_ICONWARNING | win32::MB_OK);
}

// Keeps the stack and routes elements to the handler of the mode. An opening tag is pushed before
// its handler runs, so the top is then the element itself. For a closing tag, or an element
// consumed whole, the top is the parent. The handlers' tests on elementStack[depth] rely on this.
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
    // Refused levels are the innermost ones, so their closing tags come first and a count is
    // enough to match them. After two refused openings the next two closings are swallowed and the
    // third pops the stack.
    if (refusedLevels > 0) {  // the close of a level refused at the limit
      --refusedLevels;
      return;
    }
    if (depth < 0) return;  // nothing is open: a stray closing tag
    // Popped before routing, so that the handler finds the enclosing element on top.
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
  // Read before routing and in both modes, so that coordinates further on are scaled with
  // linearFactor. The test fits a unit element that was consumed whole, such as a self-closing
  // one: Units is then still on top.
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
    // Handlers use value_ as their own buffer, and GetAttribute clears it, so the tag must not be
    // a view into it. The text is swapped into a local for the call and swapped back afterwards to
    // keep its allocation.
    closing.swap(value_);
    route(closing, std::string_view(), std::string_view());
    value_.swap(closing);
  }
}

// Asked by ReadElement while the element is being cut, before DispatchElement sees it, so the
// stack holds its ancestors. A null result lets the text be read whole, and ReadList then takes it
// in the handler.
TextSinkC* LandXmlConverterC::ListStreamC::SinkFor(const ElementC& element) {
  ready = false;
  const ElementKindT kind = ClassifyElement(element.tag).kind;
  if (owner_.mode != 2 || (kind != ElementKindT::PntList2D && kind != ElementKindT::PntList3D) ||
      !owner_.CoordGeomOpen()) {
    return nullptr;
  }
  tuples.Start(element.tag == "PntList2D", owner_.linearFactor);  // the exact name reads pairs
  // Opens a list that must end in EndList or AbandonList, through Settle or Drop.
  owner_.featureBuilder.BeginList();
  used = false;
  return this;
}

// Passes the points of a piece to the feature at once and clears them, so that a long list is not
// gathered here. ready turns true with the last piece alone, which tells the handler that the list
// is complete.
void LandXmlConverterC::ListStreamC::Take(std::string_view piece, bool last) {
  tuples.Take(piece, last);
  owner_.featureBuilder.AppendListPart(tuples.Points());
  tuples.ClearPoints();
  ready = last;
}

// The points handed over so far were not the element's text, so the feature gives the list up.
// With ready false the later Settle leaves the builder alone.
void LandXmlConverterC::ListStreamC::Drop() {
  ready = false;
  owner_.featureBuilder.AbandonList();
  tuples.Release();
}

void LandXmlConverterC::ListStreamC::Settle() {
  if (ready) {
    // A list that the handler did not claim is discarded, so it cannot add segments to the
    // feature.
    if (used) owner_.featureBuilder.EndList(); else owner_.featureBuilder.AbandonList();
    tuples.Release();
  }
  ready = false;
}

// Looks through the whole stack rather than at the top, since a point list can sit deeper, for
// example inside an IrregularLine. With nothing open, depth is -1 and the answer is false.
bool LandXmlConverterC::CoordGeomOpen() const {
  for (int i = 0; i <= depth; ++i) {
    if (elementStack[i] == "CoordGeom") return true;
  }
  return false;
}

// For points outside a CgPoints group. Without a name or a readable tuple nothing is stored, and
// references to the point stay unresolved.
void LandXmlConverterC::RememberPoint(std::string_view attributes, std::string_view text) {
  std::string& name = pointName_;
  if (!GetAttribute(attributes, "name", name)) return;
  std::uint32_t position = 0;
  double easting, northing, height;
  if (!ParseRealTuple(text, position, easting, northing, height, false, linearFactor)) return;
  RememberPoint(name, GMP::Point3DC(easting, northing, height));
}

// Serves features held for this name first, then stores the point for references further on in the
// file.
void LandXmlConverterC::RememberPoint(const std::string& name, const GMP::Point3DC& point) {
  if (!awaited_.empty()) {
    auto waiting = awaited_.find(name);
    if (waiting != awaited_.end()) {
      std::vector<std::size_t> features;
      // The waiting list is taken out before the features are served, so a later point with the
      // same name does not resolve them again.
      features.swap(waiting->second);
      awaited_.erase(waiting);
      for (std::size_t i : features) {
        // A feature waiting for A and B is passed over when A arrives, as one reference is still
        // open, and is written when B arrives.
        if (heldDone_[i] || !held_[i].Resolve(name, point) || held_[i].Unresolved() > 0) continue;
        heldDone_[i] = true;
        WriteHeld(held_[i]);
      }
    }
  }
  pointsByName_.Add(name, point);
}

// On success ref is empty. On failure it holds the name that was not found, or nothing when there
// is no pntRef. Callers store it in refs_ as it is, so an empty entry there means that nothing is
// awaited.
bool LandXmlConverterC::ReferencedPoint(std::string_view attributes, GMP::Point3DC& point, std::string& ref) {
  if (!GetAttribute(attributes, "pntRef", ref)) return false;
  const GMP::Point3DC* found = pointsByName_.Find(ref);
  if (found == nullptr) return false;
  point = *found;
  ref.clear();
  return true;
}

// Features whose references wait are held, with nothing but their pieces from the first
// waiting one on, until their last point arrives or the file ends: the file is read once.
void LandXmlConverterC::Hold(FeatureBuilderC& feature) {
  // awaited_ stores this index, so held_ may only grow until WriteAllHeld clears both together;
  // finished features keep their place.
  const std::size_t index = held_.size();
  held_.push_back(feature);
  heldDone_.push_back(false);
  for (const PieceC& p : held_.back().pieces) {
    for (const std::string* ref : {&p.startRef, &p.endRef, &p.centerRef}) {
      if (ref->empty()) continue;
      auto& list = awaited_[*ref];
      // The indexes of one feature are added in a row, so comparing with the last is enough to
      // avoid doubles, for example when a closed figure starts and ends at the same point.
      if (list.empty() || list.back() != index) list.push_back(index);
    }
  }
}

// References still open at this point are reported through unresolved_. The feature is then
// emptied, while its place in held_ stays taken.
void LandXmlConverterC::WriteHeld(FeatureBuilderC& feature) {
  feature.BuildPieces(unresolved_);
  feature.Write(*database);
  feature.Reset();
}

// Runs at the end of the input, when no more points can arrive. Features not written yet go out in
// the order they were held.
void LandXmlConverterC::WriteAllHeld() {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (heldDone_[i]) continue;
    heldDone_[i] = true;
    WriteHeld(held_[i]);
  }
  held_.clear();
  heldDone_.clear();
  awaited_.clear();
}

bool LandXmlConverterC::HandleLineWorkElement(std::string_view tag, std::string_view attributes,
                                              std::string_view text) {
  // TIN surfaces are not imported in this mode; the report says how many the file holds.
  if (tag == "Definition" && GetAttribute(attributes, "surfType", value_) && value_ == "TIN") ++tinSurfaces_;
  const ElementClassC element = ClassifyElement(tag);
  // For a closing tag or an element consumed whole this is the enclosing element. For an opening
  // tag whose element stays open it is that element's own kind, because it has been pushed
  // already.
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
      // Points in a CgPoints group are written to the job; others are just remembered, to serve
      // references.
      if (depth >= 1 && elementStack[depth] == "CgPoints") {
        // One reading serves the point table (references by name) and the point written.
        const bool read = pointReader.Read(attributes, text, factor);
        if (read && pointReader.hasName) {
          RememberPoint(pointReader.name,
                        GMP::Point3DC(pointReader.easting, pointReader.northing, pointReader.height));
        }
        if (read) pointReader.Write(*database);
      } else {
        RememberPoint(attributes, text);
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
        // A feature with open references cannot be written yet. Hold copies it, so the builder can
        // be reset for the next feature either way.
        if (featureBuilder.Waiting()) {
          Hold(featureBuilder);
        } else {
          featureBuilder.Write(*database);
        }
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
        // A line is spread over several calls: its opening tag is read here, Start and End add
        // their points, and the closing tag assembles the result. The references are cleared so
        // that those of the line before do not carry over.
        lineBuilder.Read(tag, attributes, factor);
        refs_[0].clear();
        refs_[1].clear();
      } else if (!refs_[0].empty() || !refs_[1].empty()) {
        PieceC piece;
        piece.start = lineBuilder.line.GetFromPoint();
        piece.end = lineBuilder.line.GetToPoint();
        piece.startRef = refs_[0];
        piece.endRef = refs_[1];
        piece.line = elementLine_;
        // The closed line is popped by now. In LandXML, PlanFeatures, PlanFeature, CoordGeom the
        // last has index 3, the smallest depth accepted here.
        if (depth >= 3 && parent == ElementKindT::CoordGeom) {
          featureBuilder.AppendPiece(std::move(piece));
        } else {  // a line of its own that waits: held as a feature of one line
          // Works on a copy, so the feature being gathered in featureBuilder keeps its pieces.
          FeatureBuilderC single(featureBuilder);
          single.Reset();
          single.featureId = lineBuilder.lineId;
          single.AppendPiece(std::move(piece));
          Hold(single);
        }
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
        for (std::string& ref : refs_) ref.clear();
      } else if (depth >= 3 && parent == ElementKindT::CoordGeom) {
        if (!refs_[0].empty() || !refs_[1].empty() || !refs_[2].empty()) {
          PieceC piece;
          piece.curve = true;
          // Ends without a reference carry their coordinates already; the others are filled in
          // when their point arrives.
          piece.start = curveBuilder.start;
          piece.end = curveBuilder.end;
          piece.center = curveBuilder.center;
          piece.startRef = refs_[0];
          piece.endRef = refs_[1];
          piece.centerRef = refs_[2];
          piece.radius = curveBuilder.radius;
          piece.radiusStep = curveBuilder.radiusStep;
          piece.clockwise = curveBuilder.clockwise;
          piece.line = elementLine_;
          featureBuilder.AppendPiece(std::move(piece));
        } else {
          featureBuilder.AppendCurve(curveBuilder);
        }
      }
      break;
    case ElementKindT::Start:
    case ElementKindT::End:
    case ElementKindT::Center: {
      if (!opening) break;
      GMP::Point3DC point;
      // A reference to a CgPoint not read yet is held (refs_) until the point arrives.
      const int which = tag == "Start" ? 0 : tag == "End" ? 1 : tag == "Center" ? 2 : -1;
      if (parent == ElementKindT::Line && element.kind != ElementKindT::Center) {
        // Coordinates in the text go first. A Start with just pntRef="7" fails to read as a tuple:
        // if point 7 is known it becomes the start, otherwise refs_[0] becomes "7" and the closing
        // Line tag makes a waiting piece.
        if (!lineBuilder.Read(tag, text, factor) && (which == 0 || which == 1)) {
          if (ReferencedPoint(attributes, point, value_)) {
            lineBuilder.SetPoint(which == 0, point);
          } else {
            refs_[which] = value_;
          }
        }
      } else if (parent == ElementKindT::Curve) {
        if (!curveBuilder.Read(tag, text, factor) && which >= 0) {
          if (ReferencedPoint(attributes, point, value_)) {
            curveBuilder.SetPoint(tag, point);
          } else {
            refs_[which] = value_;
          }
        }
      }
      break;
    }
    case ElementKindT::PntList2D:
    case ElementKindT::PntList3D:
      // Point lists of break lines, cross sections and profiles lie outside any CoordGeom.
      if (opening && CoordGeomOpen()) {
        // ready means that the content went through the sink and element.text is empty; marking it
        // used makes Settle keep the list. Otherwise the whole text is read here.
        if (listStream_.ready) {
          listStream_.used = true;  // its segments are in the feature already
        } else {
          featureBuilder.ReadList(tag, text, factor);
        }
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

// surfaceInTin_ is the state between calls: the opening Definition sets it, P and F elements
// depend on it, and the closing Definition writes the model and clears it.
bool LandXmlConverterC::HandleSurfaceElement(std::string_view tag, std::string_view attributes,
                                             std::string_view text) {
  if (tag == "P") {
    // A point with its text is consumed whole, so its parent is on top: LandXML, Surfaces,
    // Surface, Definition, Pnts puts Pnts at index 4.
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
      if (surfaceReader.alreadyPresent) {
        const std::string name = surfaceReader.surfaceName.ToUtf8();
        // A surface with several definitions is named once in the report.
        if (std::find(presentSurfaces_.begin(), presentSurfaces_.end(), name) == presentSurfaces_.end()) {
          presentSurfaces_.push_back(name);
        }
      }
    } else {
      // Not a TIN: its points and faces go nowhere, no earlier model is touched.
      surfaceInTin_ = false;
      surfaceReader.DropModel();
    }
  } else if (tag == "/Definition") {
    // A definition that yielded no triangles is not written.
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
