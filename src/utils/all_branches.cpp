/*
 * Defines the one shared text that AllBranches::is compares with exactly, including case.
 */
#include "utils/all_branches.h"

namespace erp {

const QString AllBranches::kName = QStringLiteral("All Branches");

} // namespace erp
