#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace erp {

// What the After Service Call screens show of a lead and its reminder
// ladder, and when a reminder may be worked.
class AfterServiceRules {
public:
    // The stored number when it begins "ASC-", else "ASC-" and the id
    // zero-filled to three digits.
    static QString ascNumber(const QVariantMap &lead, qint64 id);
    static QString ascNumber(const QVariantMap &lead);
    // "<n> / 5" above 0, else "Not rated".
    static QString ratingText(const QVariant &rating);
    // The list row's chip: its next reminder and due date, or "Completed".
    static QString listChip(const QVariantMap &lead);
    // The list row's facts line.
    static QString listFacts(const QVariantMap &lead);

    // Not completed, due (an empty date is due) and every earlier reminder
    // of the ladder completed.
    static bool isActionable(const QVariantMap &reminder, const QList<QVariantMap> &ladder, const QDate &today);
    // The reminder card's chip for its state.
    static QString statusChip(const QVariantMap &reminder, bool actionable);
    static bool correctionPending(const QVariantMap &reminder);
    static bool correctionDone(const QVariantMap &reminder);
    static bool linkedToCrm(const QVariantMap &reminder);

    // A logged communication's card: "<reminder> • <type> • <when>" and its
    // staff, customer, notes, satisfaction and next action lines.
    static QString communicationTitle(const QVariantMap &communication);
    static QStringList communicationSummary(const QVariantMap &communication);

    // The follow-up message a WhatsApp reminder sends.
    static QString whatsAppMessage(const QVariantMap &lead, const QString &businessName);
};

} // namespace erp
