// Feature codes (see FeatureCodes.h).
#include "converter/FeatureCodes.h"

#include <cstdio>

namespace sorvan {
namespace {
bool errorLogged = false;
}  // namespace

template <class RefT>
void AttachCode(ODM::DbDatabaseC& database, ODM::DbTransactionC& transaction,
                const StringC& codeId, const StringC& groupName, const StringC& description,
                ODM::DbCodeDescriptorC::IntendedUseKindT intendedUse, const RefT& owner,
                double stamp, bool checkpointAfterInstance) {
  ODM::DbCodeDescriptorRefC descriptor;
  {
    ODM::DbCodeDescriptorExtentC extent(database, true);
    ODM::DbCodeDescriptorSortCriterionC criterion(1, 1);
    ODM::DbCodeDescriptorIteratorC iterator;
    ODM::DbCodeDescriptorC templ;
    templ.SetCodeId(codeId);
    templ.SetIntendedUse(intendedUse);
    extent.SetupIterator(criterion, iterator);
    if (extent.Find(iterator, templ, criterion, 1, nullptr)) descriptor = iterator.GetElement();
  }
  if (descriptor.IsNull()) {
    ODM::DbCodeGroupRefC group;
    {
      ODM::DbCodeGroupExtentC extent(database, true);
      ODM::DbCodeGroupSortCriterionC criterion(1, 1);
      ODM::DbCodeGroupIteratorC iterator;
      ODM::DbCodeGroupC templ;
      templ.SetName(groupName);
      extent.SetupIterator(criterion, iterator);
      if (extent.Find(iterator, templ, criterion, 1, nullptr)) {
        group = iterator.GetElement();
      } else {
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
  ODM::DbCodeInstanceC* instance = descriptor->CreateCodeInstance(false);
  instance->SetOwner(owner);
  if (checkpointAfterInstance) transaction.Checkpoint();
}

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
