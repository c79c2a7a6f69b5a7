/*
 * Decides whether a new follow-up or a completed one may be sent, and builds the JSON for it.
 * body() does not run the checks itself, so the caller asks refusal() first and sends when it
 * gives an empty string. Both trim the same texts and change none of the fields.
 */
#include "models/server/server_crm_followup_form.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace erp {

QString ServerCrmFollowupForm::refusal() const
{
    if (followUpDate.trimmed().isEmpty() || note.trimmed().isEmpty())
        return QStringLiteral("Follow-up date and note are required.");
    return {};
}

nlohmann::ordered_json ServerCrmFollowupForm::body() const
{
    return {{"follow_up_date", followUpDate.trimmed().toStdString()},
            {"note", note.trimmed().toStdString()},
            {"next_follow_up_date", nextFollowUpDate.trimmed().toStdString()},
            {"created_by", createdBy.trimmed().toStdString()}};
}

const QStringList &ServerCrmCompletionForm::actions()
{
    static const QStringList list{QStringLiteral("keep"), QStringLiteral("set"), QStringLiteral("clear")};
    return list;
}

const QStringList &ServerCrmCompletionForm::actionLabels()
{
    // Paired by index with actions(): an entry added or moved in one list must be added or moved
    // in the other.
    static const QStringList list{QStringLiteral("Keep existing reminder"), QStringLiteral("Set new reminder"),
                                  QStringLiteral("Clear reminder")};
    return list;
}

QString ServerCrmCompletionForm::refusal() const
{
    if (completionNote.trimmed().isEmpty())
        return QStringLiteral("Completion note is required.");
    if (reminderAction == QLatin1String("set") && nextFollowUpDate.trimmed().isEmpty())
        return QStringLiteral("Next follow-up date is required.");
    return {};
}

nlohmann::ordered_json ServerCrmCompletionForm::body() const
{
    // An unlisted action goes out as "keep" because that is the first entry, so reordering the
    // list would change this fallback.
    const QString action = actions().contains(reminderAction) ? reminderAction : actions().first();
    return {{"completion_note", completionNote.trimmed().toStdString()},
            {"reminder_action", action.toStdString()},
            {"next_follow_up_date", nextFollowUpDate.trimmed().toStdString()}};
}

} // namespace erp
