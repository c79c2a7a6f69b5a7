#pragma once

#include <QString>

namespace erp {

// The branch choice that stands for every branch at once: a user's branch
// scope, the branch pickers and the rules that filter rows by branch.
class AllBranches {
public:
    // "All Branches". Defined in another translation unit: read it inside
    // functions, never to initialise another namespace-scope constant.
    static const QString kName;

    static bool is(const QString &branch) { return branch == kName; }
};

} // namespace erp
