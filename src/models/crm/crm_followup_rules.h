#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// Dates of CRM follow-ups and lead reminders ("dd-MM-yyyy"), open leads, the
// order of a lead's follow-ups and the reminder filters of the CRM workspace.
class CrmFollowupRules {
public:
    // "dd-MM-yyyy" exactly, or an ISO date-time text whose first ten characters
    // are "yyyy-MM-dd"; impossible calendar dates give none.
    static std::optional<QDate> parseDate(const QVariant &value);
    // The normalised form of a follow-up date from 1900 to 2199; an empty text
    // is allowed only when optional. Throws FormatError "Please select a valid
    // follow-up date.".
    static QString requireDate(const QString &text, bool optional = false);
    // Status neither "won" nor "lost" (trimmed, any case); a missing status is open.
    static bool isOpenLead(const QVariantMap &lead);
    // Sort order of follow-ups: dated rows by date, undated after them, ties by id.
    static int compareFollowups(const QVariantMap &a, const QVariantMap &b);
    // Reminder filters "All", "Today", "Tomorrow", "Overdue", "This Week",
    // "This Month", measured from the given local calendar day.
    static bool matchesReminder(const QVariantMap &lead, const QString &filter, const QDate &today);
    static bool matchesReminder(const QVariantMap &lead, const QString &filter);
    // Every reminder filter but "All" that the lead passes, from one reading
    // of its date (the dashboard's counts).
    static QStringList matchingReminders(const QVariantMap &lead, const QDate &today);
    // Only the newest, still pending follow-up that set the lead's present
    // reminder may move or clear it.
    static bool canChangeReminder(const QVariantMap &lead, const QVariantMap &followup,
                                  const QList<QVariantMap> &followups);
};

} // namespace erp
