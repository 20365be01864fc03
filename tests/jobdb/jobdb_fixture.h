// Shared helpers of the job-database tests: a fresh folder per test (also used as TMPDIR, so
// the scratch-database root lands inside it) and writers that make the job-database calls in
// the orders the converter makes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/jobdb/DataBaseZeno_007.h"

namespace jobdb_test {

// Gives job-database tests a folder of their own and helpers that write a job, points, line
// features and surfaces through the ODM calls. The point, feature and surface writers each begin
// and commit a transaction of their own, while AttachCode works inside the one its caller has
// begun. WritePoint and WriteFeature create their object first, then pass a reference to it to
// AttachCode, which finds or creates the code descriptor. A surface takes two steps: StartSurface
// creates the feature under its name, and WriteSurface finds it again by that name to store the
// model.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "jobdb-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place and returns a pointer into tmpl, so the buffer
    // must be writable and path_ has to copy the result before tmpl goes away.
    char* p = ::mkdtemp(tmpl.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing for it, as a destructor must not
    // throw; a folder that cannot be removed is left behind silently.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Opens (creating) a job database file and names its job the way a run prepares it.
inline void PrepareJob(ODM::DbDatabaseC& db, const wchar_t* name, int subKind, ODM::DbTransactionC* run = nullptr) {
  db.SetSpecificParameter("SecurityLevel", L"LOW");
  ODM::DbTransactionC own(db);
  // A transaction passed in run takes the place of own, is begun only if it is not active yet, and
  // is committed here at the end as well.
  ODM::DbTransactionC& t = run ? *run : own;
  if (!t.Is_active()) t.Begin(true, false);
  ODM::DbJobRefC job = db.GetJobObject();
  // An empty name marks a job that has not been set up. Calling this again on a named job keeps
  // its name and limits.
  if (job->GetName().IsEmpty()) {
    job->SetName(name);
    job->SetCreator(L"");
    job->SetClient(L"");
    job->SetComment(L"");
    job->SetKind(0);
    job->SetSubKind(subKind);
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
    t.Checkpoint();
  }
  t.Commit();
}

// OwnerRef is a template parameter because both point and feature references come here. The group
// name, description and stamp matter only when no descriptor is found; an existing one is reused
// unchanged.
template <class OwnerRef>
void AttachCode(ODM::DbDatabaseC& db, ODM::DbTransactionC& t, const StringC& codeId, const StringC& groupName,
                const StringC& description, std::int32_t intendedUse, const OwnerRef& owner, double stamp,
                bool checkpointAfterInstance) {
  ODM::DbCodeDescriptorExtentC extent(db, true);
  ODM::DbCodeDescriptorSortCriterionC crit(1, 1);
  ODM::DbCodeDescriptorIteratorC it;
  ODM::DbCodeDescriptorC templ;
  templ.SetCodeId(codeId);
  templ.SetIntendedUse(intendedUse);
  extent.SetupIterator(crit, it);
  ODM::DbCodeDescriptorC* descriptor = nullptr;
  if (extent.Find(it, templ, crit, 1, nullptr)) {
    descriptor = it.GetElement().Ptr();
  } else {
    ODM::DbCodeGroupExtentC gext(db, true);
    ODM::DbCodeGroupSortCriterionC gcrit(1, 1);
    ODM::DbCodeGroupIteratorC git;
    ODM::DbCodeGroupC gtempl;
    gtempl.SetName(groupName);
    gext.SetupIterator(gcrit, git);
    // An existing group is reused, so several new descriptors can share one group name.
    ODM::DbCodeGroupC* group = gext.Find(git, gtempl, gcrit, 1, nullptr)
                                   ? git.GetElement().Ptr()
                                   : ODM::DbCodeGroupC::CreateCodeGroup(db, gtempl);
    descriptor = ODM::DbCodeDescriptorC::CreateCodeDescriptor(db);
    descriptor->SetCodeId(codeId);
    descriptor->SetDescription(description);
    descriptor->SetIntendedUse(intendedUse);
    descriptor->SetLastModificationTime(stamp);
    descriptor->SetLastUsageTime(stamp);
    descriptor->SetCodeGroup(group);
    // A new descriptor and its group are checkpointed before an instance is made from them; a
    // descriptor that was found skips this step.
    t.Checkpoint();
  }
  ODM::DbCodeInstanceC* inst = descriptor->CreateCodeInstance(false);
  inst->SetOwner(owner);
  if (checkpointAfterInstance) t.Checkpoint();
}

// A CgPoint as the point writer stores it (height NaN: none).
inline void WritePoint(ODM::DbDatabaseC& db, const wchar_t* id, double northing, double easting, double height,
                       const wchar_t* code, const wchar_t* desc, double stamp) {
  ODM::DbTransactionC t(db);
  t.Begin(true, false);
  ODM::DbAbstractPointRefC ap(ODM::DbAbstractPointC::CreateAbstractPoint(db));
  ap->SetPointId(id);
  // NaN means no height, so 0.0 still counts as a real one. The flag must steer the height kind,
  // third ordinate, height source and subclass together, or the stored position would contradict
  // itself.
  const bool hasH = !std::isnan(height);
  SDI::CoordinateReferenceSystemC crs;
  crs.SetSystemKind(3);
  crs.SetHeightKind(hasH ? 2 : 0);
  SDI::CoordinatePointC c;
  // The first ordinate is the northing and the second the easting, the reverse of the usual x, y
  // order.
  c.SetOrd1(northing);
  c.SetOrd2(easting);
  if (hasH) c.SetOrd3(height);
  SDI::PositionC pos;
  pos.SetCRS(crs);
  pos.SetCoordinateSourcePos(153);
  if (hasH) pos.SetCoordinateSourceHgt(153);
  pos.SetCoordinateSubClass(hasH ? 10 : 9);
  pos.SetInstrumentGroup(4);
  pos.SetCoords(c);
  ODM::DbTechnicalPointC* tp = ODM::DbTechnicalPointC::CreateTechnicalPoint(db);
  tp->SetPosition(pos);
  tp->SetCoordinateClass(15);
  tp->SetTimeStamp(stamp);
  tp->SetAbstractPoint(ap);
  if (code && *code) {
    StringC d(desc ? desc : L"");
    // With code TREE and description "DXF Block OAK", the first nine characters match and Mid(10)
    // skips the space, giving descriptor OAK in group TREE. Any other description, or none, uses
    // the code as both descriptor and group.
    const bool block = d.Mid(0, 9) == L"DXF Block";
    AttachCode(db, t, block ? d.Mid(10) : StringC(code), StringC(code), block ? L"DXF Block" : L"DXF Layer", 3, ap,
               stamp, true);
  }
  t.Commit();
}

// A line-work feature as the feature writer stores it.
inline void WriteFeature(ODM::DbDatabaseC& db, const wchar_t* id, const GMP::GeometryC& g, const wchar_t* code,
                         double stamp) {
  SDI::DisplayAttributesC da;
  da.SetLineStyle(0);
  da.SetLineThickness(0);
  da.SetColour(0);
  ODM::DbTransactionC t(db);
  t.Begin(true, false);
  ODM::DbFeatureRefC f(ODM::DbFeatureC::CreateFeature(db));
  f->SetFeatureId(id);
  f->SetFeatureType(1);
  f->SetCreationTime(stamp);
  f->SetModificationTime(stamp);
  f->ModifyStatus(0, 0);
  f->SetStoredPointKind(1);
  f->SetDisplayAttributes(da);
  f->SetGeometry(g);
  // The code serves as its own group here, and intended use 4 keeps the search template apart from
  // the 3 used for points. No checkpoint follows the instance, as the commit comes next.
  if (code && *code) AttachCode(db, t, code, code, L"DXF Layer", 4, f, stamp, false);
  t.Commit();
}

// Finds the feature with the id (the surface search); null reference when none.
inline ODM::DbFeatureRefC FindFeature(ODM::DbDatabaseC& db, const StringC& id) {
  ODM::DbFeatureExtentC extent(db, true);
  ODM::DbFeatureSortCriterionC crit(1, 1);
  ODM::DbFeatureIteratorC it;
  extent.SetupIterator(crit, it);
  ODM::DbFeatureC templ;
  templ.SetFeatureId(id);
  // The default reference tests false, which is how the surface helpers notice a miss.
  if (!extent.Find(it, templ, crit, 1, nullptr)) return ODM::DbFeatureRefC();
  return it.GetElement();
}

// The surface reader's StartDefinition: creates the feature (kind 40004 tolerated) and
// returns the terrain model the database holds for it.
inline GMP::RefCountPtrC<GMP::TerrainModelC> StartSurface(ODM::DbDatabaseC& db, const StringC& name, bool* dup = nullptr) {
  if (dup) *dup = false;
  try {
    ODM::DbTransactionC t(db);
    t.Begin(true, false);
    ODM::DbFeatureRefC f(ODM::DbFeatureC::CreateFeature(db));
    f->SetFeatureId(name);
    f->SetFeatureType(1);
    GMP::RefCountPtrC<GMP::TerrainModelC> model(new GMP::TerrainModelC(nullptr, nullptr));
    f->SetGeometry(model.get());
    t.Commit();
  } catch (const ODM::DbErrorC& e) {
    // Kind 40004 is taken to mean that the name exists already, so the code below returns the
    // model stored earlier; other errors go on to the caller.
    if (e.GetKind() != 40004) throw;
    if (dup) *dup = true;
  }
  // The model is read back in a second transaction, so a new and a duplicate name take the same
  // path. The result stays null if no feature is found.
  ODM::DbTransactionC t(db);
  t.Begin(true, false);
  GMP::RefCountPtrC<GMP::TerrainModelC> result;
  if (ODM::DbFeatureRefC f = FindFeature(db, name)) {
    auto g = f->GetGeometry();
    result = GMP::RefCountPtrC<GMP::TerrainModelC>(GMP::AsTerrainModel(g.get()));
  }
  t.Commit();
  return result;
}

// Needs a feature already stored under the name, as StartSurface does. On a miss ASSERT_TRUE
// records the failure and returns before the commit, which works only because the function returns
// void; the calling test itself carries on.
inline void WriteSurface(ODM::DbDatabaseC& db, const StringC& name, GMP::TerrainModelC* model, double stamp) {
  ODM::DbTransactionC t(db);
  t.Begin(true, false);
  ODM::DbFeatureRefC f = FindFeature(db, name);
  ASSERT_TRUE(f);
  f->SetCreationTime(stamp);
  f->SetModificationTime(stamp);
  f->ModifyStatus(0, 0);
  f->SetStoredPointKind(1);
  f->SetDisplayAttributes(SDI::DisplayAttributesC());
  f->SetGeometry(model);
  t.Commit();
}

// The corners keep the order of the arguments, so the caller decides the winding.
inline GMP::TriangleC Tri(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2,
                          double z2) {
  return GMP::TriangleC(GMP::VertexC(0, x0, y0, z0), GMP::VertexC(0, x1, y1, z1), GMP::VertexC(0, x2, y2, z2));
}

}  // namespace jobdb_test
