#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The signed-in user as the company server describes it.
struct OstrelServerUser {
    qint64 id = 0;
    QString username;
    QString fullName;
    QString role;
    // A branch name, "All Branches" or "".
    QString branchScope;
    QStringList permissions;

    static OstrelServerUser fromJson(const nlohmann::ordered_json &user);
};

} // namespace erp
