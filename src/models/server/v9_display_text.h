#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The texts every version-9 screen builds from a record's keys and values.
class V9DisplayText {
public:
    // "supplier_id" gives "Supplier Id": each "_"-piece with its first
    // character upper-cased, joined by blanks.
    static QString v9Label(const QString &key);
    // The first non-empty of the row's naming values, else "Record <id>".
    static QString v9RowTitle(const nlohmann::ordered_json &row);
    // "<Label>: <value>" for each present key of the list subtitle, joined
    // by " • ".
    static QString _rowSubtitle(const nlohmann::ordered_json &row);
    // A value as a screen shows it: a text unchanged, anything else its JSON.
    static QString textOf(const nlohmann::ordered_json &value);
};

} // namespace erp
