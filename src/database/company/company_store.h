#pragma once

#include "database/sqlite/database.h"
#include "models/company/company_identity.h"

#include <optional>

namespace erp {

// The company profile, its branches and the monthly sales targets.
class CompanyStore {
public:
    explicit CompanyStore(Database &database) : m_database(database) {}

    std::optional<Row> getCompanyProfile();
    Rows getCompanyBranches(bool activeOnly = false);
    bool hasCompanyProfile();
    // Profile, head office, branches and their opening-balance rows in one transaction.
    void saveCompanyProfile(const QVariantMap &profile, const Rows &branches);
    double getDashboardSalesTarget(const QString &yearMonth, const QString &branch);
    void saveDashboardSalesTarget(const QString &yearMonth, const QString &branch, double target);

    // The profile and every branch, read on the caller's connection.
    static CompanyIdentity identity(const SqlReader &reader);
    // The GSTIN a branch sells under: its own, else the company's (empty
    // when neither has one).
    static QString shopGstin(const SqlReader &reader, const QString &branch);

private:
    Database &m_database;
};

} // namespace erp
