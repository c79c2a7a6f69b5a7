#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// The values of a CRM lead or site visit map that the CRM lists, reminders and
// uploads read back as numbers, dates and times: each refused before the write
// when it can never be right.
class CrmRecordInput {
public:
    // `expected_value` finite; `next_follow_up` empty or a date of the CRM
    // reader from 1900 to 2199.
    static void requireLead(const QVariantMap &values);
    // `estimated_value` finite; `visit_date` and `next_follow_up_date` empty
    // or dates as above; `visit_time` empty or a real time of day.
    static void requireSiteVisit(const QVariantMap &values);
    // ArgumentError "<field> is not a valid date." unless the key is missing,
    // blank or a CRM date from 1900 to 2199.
    static void requireDate(const QVariantMap &values, const QString &key, const QString &field);
};

} // namespace erp
