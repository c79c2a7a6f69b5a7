#pragma once

#include "models/customers/customer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace erp {

// What the lead details sheet and the lead conversions decide from a lead row
// alone (the lock itself is CrmLeadLockRules'): the job card category and prefill,
// the WhatsApp number and message, the status and lost-reason choices and the
// date-time text of the history lists.
class CrmLeadActionRules {
public:
    // A row's `id` when it is an integer.
    static std::optional<qint64> idOf(const QVariantMap &row);
    static const QStringList &statuses();
    static const QStringList &lostReasons();

    // The job card category of a lead: its department when it names one, else
    // the first word part found in its requirement and notes ("CCTV" when none).
    static QString serviceCategoryForCrmLead(const QVariantMap &lead);
    // "CRM Lead: ", "CRM Category: ", "CRM Requirement: ", then the source and
    // the notes when present, one per line.
    static QString jobCardNotes(const QVariantMap &lead);
    // The map the job card page opens with. The quotation (when linked) gives
    // the estimate, its number, notes and items; else the lead's expected value.
    static QVariantMap jobCardPrefill(const QVariantMap &lead, const Customer &customer,
                                      const std::optional<QVariantMap> &quotation, const QVariantList &quotationItems);

    // The WhatsApp text, else the mobile: digits and "+" only, one leading "+"
    // dropped, ten digits from 6 to 9 with "91" in front. Empty: no WhatsApp.
    static QString phoneForWhatsApp(const QVariantMap &lead);
    static QString followUpMessage(const QVariantMap &lead, const QString &businessName);

    // "dd-MM-yyyy HH:mm" of an ISO date or date-time (zone-less as written,
    // zoned in UTC); "-" for an empty value; any other text unchanged.
    static QString displayDateTime(const QVariant &value);

    // The status the status dialog starts on: the lead's own when it is one of
    // the six, else "Follow-up".
    static QString statusDialogStart(const QVariantMap &lead);
    // The reason dialog's start: the stored reason when listed; a typed one
    // as "Other" with its text; else "Price".
    struct LostReasonStart {
        QString selection;
        QString otherText;
    };
    static LostReasonStart lostReasonStart(const QVariantMap &lead);
    // The status history row of a hand-made change (`changed_at` not set).
    static QVariantMap statusHistory(const QVariantMap &lead, const QString &newStatus, const QString &lostReason);
    // The lead's status as loaded, "New" when missing.
    static QString currentStatus(const QVariantMap &lead);
    // "Quotation <n> saved from CRM." or "Quotation saved from CRM.".
    static QString quotationSentNotes(const QString &quotationNumber);
    // The notes of a cancelled conversion row: the held notes trimmed, a line
    // feed when there were any, then "Cancelled after password verification.".
    static QString cancelledConversionNotes(const QVariant &notes);
};

} // namespace erp
