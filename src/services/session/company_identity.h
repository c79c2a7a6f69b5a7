#pragma once

#include "database/sqlite/sql_executor.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace erp {

class DatabaseHelper;

// The company profile and the active branches, held in memory so screens and
// printouts can show the business name, a branch's GSTIN, phone and address
// without reading the database each time. Loaded at sign-in, at session
// refresh, after the company setup is saved and before a document is built.
// Text results are never null; a branch without a value of its own falls
// back to the company's.
class CompanyIdentity {
public:
    // Replaces the profile (an empty map when there is none), then the active
    // branches. A failed read passes on and leaves the values not yet replaced.
    static void load(DatabaseHelper &helper);

    static QVariantMap profile();
    static Rows branches();

    // Trimmed business name; "Your Business" when empty.
    static QString businessName();
    static QString gstin();
    static QString email();
    static QString phone();
    // Line 1, line 2, city, district, state and PIN code, trimmed, empty
    // parts left out, joined with ", ".
    static QString companyAddress();

    // Trimmed names of the loaded branches in their order, empty ones left
    // out; ["Head Office"] when none remains.
    static QStringList activeBranchNames();
    static QString defaultBranch();

    // The first loaded branch whose name equals this one when both are
    // lower-cased (neither is trimmed).
    static std::optional<Row> branchByName(const QString &name);
    static QString branchGstin(const QString &name);
    static QString branchPhone(const QString &name);
    static QString branchAddress(const QString &name);

    // Sets both values directly (start-up paths and tests that have no database).
    static void setLoaded(const QVariantMap &profile, const Rows &branches);
};

} // namespace erp
