#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// A new follow-up of a server CRM lead: the date (today's "dd-MM-yyyy" to
// start with), the note, the next date and who made it, sent trimmed.
struct ServerCrmFollowupForm {
    QString followUpDate;
    QString note;
    QString nextFollowUpDate;
    QString createdBy;

    // Empty when the form may be sent.
    QString refusal() const;
    nlohmann::ordered_json body() const;
};

// The completion of a follow-up and what becomes of the lead's reminder:
// "keep", "set" (a new date, then required) or "clear". The date travels
// with every action, also one typed before another action was chosen.
struct ServerCrmCompletionForm {
    QString completionNote;
    QString reminderAction = QStringLiteral("keep");
    QString nextFollowUpDate;

    // The choices in order, with their labels.
    static const QStringList &actions();
    static const QStringList &actionLabels();

    QString refusal() const;
    nlohmann::ordered_json body() const;
};

} // namespace erp
