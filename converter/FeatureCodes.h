// Feature codes: ties a point or line-work feature to a code descriptor of the job, creating
// the descriptor (in a group named after the element's code) only when none with that code id
// and intended use exists; and the error log line every writer gives before re-throwing.
#pragma once

#include "converter/jobdb/DataBaseZeno_007.h"

namespace sorvan {

// Intended uses of descriptors.
inline constexpr ODM::DbCodeDescriptorC::IntendedUseKindT kIntendedUsePoint = 3;
inline constexpr ODM::DbCodeDescriptorC::IntendedUseKindT kIntendedUseFeature = 4;

// Owner of a new code instance: a point's abstract point or a feature.
template <class RefT>
void AttachCode(ODM::DbDatabaseC& database, ODM::DbTransactionC& transaction,
                const StringC& codeId, const StringC& groupName, const StringC& description,
                ODM::DbCodeDescriptorC::IntendedUseKindT intendedUse, const RefT& owner,
                double stamp, bool checkpointAfterInstance);

// Writes "ERROR ", the message text and a newline to standard error and flushes it; marks the
// error as logged so that the run does not log it a second time.
void LogDbError(const ODM::DbErrorC& error);
// Whether LogDbError ran since the last ResetDbErrorLog.
bool DbErrorLogged();
void ResetDbErrorLog();

}  // namespace sorvan
