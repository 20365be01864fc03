// Feature codes (see FeatureCodes.h).
#include "converter/FeatureCodes.h"

#include <cstdio>

namespace sorvan {
namespace {
// One flag for the whole process, not one per converter. LandXmlConverterC::Run clears it when it
// starts and reads it when a database error reaches it.
bool errorLogged = false;

// Searches the extent for templ's key (a descriptor's also by intended use) in the first
// order; when there is one, found is the first match.
template <class T, class RefT, class CritT, class IterT>
bool FindFirst(ODM::DbExtentC<T, RefT, CritT, IterT>&& extent, const T& templ, RefT& found) {
  CritT criterion(1, 1);
  IterT iterator;
  extent.SetupIterator(criterion, iterator);
  // found is not touched when nothing matches, so AttachCode can pass an empty reference and test
  // it with IsNull afterwards.
  if (!extent.Find(iterator, templ, criterion, 1, nullptr)) return false;
  found = iterator.GetElement();
  return true;
}
}  // namespace

// Looks up the descriptor by code id and use, makes it when missing, then adds an instance that
// points to owner. A descriptor that is found keeps its description, group and time stamps:
// description, groupName and stamp count only for a new one.
template <class RefT>
void AttachCode(ODM::DbDatabaseC& database, ODM::DbTransactionC& transaction,
                const StringC& codeId, const StringC& groupName, const StringC& description,
                ODM::DbCodeDescriptorC::IntendedUseKindT intendedUse, const RefT& owner,
                double stamp, bool checkpointAfterInstance) {
  ODM::DbCodeDescriptorRefC descriptor;
  {
    ODM::DbCodeDescriptorC templ;
    templ.SetCodeId(codeId);
    templ.SetIntendedUse(intendedUse);
    FindFirst(ODM::DbCodeDescriptorExtentC(database, true), templ, descriptor);
  }
  if (descriptor.IsNull()) {
    // The group is searched by name before one is created, so descriptors with the same groupName
    // share one group.
    ODM::DbCodeGroupRefC group;
    {
      ODM::DbCodeGroupC templ;
      templ.SetName(groupName);
      if (!FindFirst(ODM::DbCodeGroupExtentC(database, true), templ, group)) {
        group = ODM::DbCodeGroupC::CreateCodeGroup(database, templ);
      }
    }
    ODM::DbCodeDescriptorC* created = ODM::DbCodeDescriptorC::CreateCodeDescriptor(database);
    descriptor = created;
    created->SetCodeId(codeId);
    created->SetDescription(description);
    created->SetIntendedUse(intendedUse);
    created->SetLastModificationTime(stamp);
    created->SetLastUsageTime(stamp);
    created->SetCodeGroup(group);
    transaction.Checkpoint();
  }
  // Reached with a found and a new descriptor alike. Nothing looks for an earlier instance, so a
  // second call for the same owner adds a second one.
  ODM::DbCodeInstanceC* instance = descriptor->CreateCodeInstance(false);
  instance->SetOwner(owner);
  if (checkpointAfterInstance) transaction.Checkpoint();
}

// The template body lives in this source file, so an owner type without an instantiation here
// fails at link time.
template void AttachCode<ODM::DbAbstractPointRefC>(
    ODM::DbDatabaseC&, ODM::DbTransactionC&, const StringC&, const StringC&, const StringC&,
    ODM::DbCodeDescriptorC::IntendedUseKindT, const ODM::DbAbstractPointRefC&, double, bool);
template void AttachCode<ODM::DbFeatureRefC>(
    ODM::DbDatabaseC&, ODM::DbTransactionC&, const StringC&, const StringC&, const StringC&,
    ODM::DbCodeDescriptorC::IntendedUseKindT, const ODM::DbFeatureRefC&, double, bool);

void LogDbError(const ODM::DbErrorC& error) {
  std::fprintf(stderr, "ERROR %s\n", error.GetErrorString());
  std::fflush(stderr);
  errorLogged = true;
}

bool DbErrorLogged() { return errorLogged; }
void ResetDbErrorLog() { errorLogged = false; }

}  // namespace sorvan
