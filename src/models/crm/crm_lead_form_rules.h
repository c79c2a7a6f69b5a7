#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// The lead form's entries as the user left them.
struct CrmLeadFormValues {
    QString name;
    QString mobile;
    QString whatsapp;
    QString address;
    QString requirement;
    QString sourceDetail;
    QString expectedValue;
    QString assignedTo;
    QString nextFollowUp;
    QString notes;
    QString nextAction;
    QString otherLostReason;
    std::optional<qint64> customerId;
    QString department;
    QString leadSource;
    QString priority;
    QString temperature;
    QString status;
    QString lostReason;
};

// The CRM workspace's fixed lists and the lead form's rules: how a stored lead
// opens in the form, and the row and status history a save writes.
class CrmLeadFormRules {
public:
    static const QStringList &departments();
    static const QStringList &leadSources();
    static const QStringList &priorities();
    static const QStringList &temperatures();
    static const QStringList &statuses();
    static const QStringList &lostReasons();

    // The entries and choices of a stored lead (none: a new lead). A stored
    // choice outside its list opens as the list's default; a lost reason
    // outside the list opens as "Other" with the stored text.
    static CrmLeadFormValues valuesFor(const std::optional<QVariantMap> &lead);
    // The stored expected value as the entry shows it: a real in its
    // shortest form with ".0" on whole values, a text as stored.
    static QString expectedValueText(const QVariant &stored);
    // The customer id of a stored lead, read as an integer; none when empty
    // or unreadable.
    static std::optional<qint64> customerIdOf(const QVariant &stored);
    // "<name> - <mobile>".
    static QString customerLabel(const QString &name, const QString &mobile);

    // The eighteen columns a save writes.
    static QVariantMap leadRow(const CrmLeadFormValues &values);
    // The history row of a new lead ("" to the chosen status, "Lead created").
    static QVariantMap createdHistory(const CrmLeadFormValues &values, const QString &changedAt);
    // The history row of an edit; none when the status did not change.
    static std::optional<QVariantMap> editHistory(const QVariantMap &lead, const CrmLeadFormValues &values,
                                                  const QString &changedAt);
    // The status an edit moves from: the stored text, "New" when missing.
    static QString oldStatus(const QVariantMap &lead);
    // The reason stored with the status: the choice (or the typed text under
    // "Other") for "Lost", else empty.
    static QString savedLostReason(const CrmLeadFormValues &values);
};

} // namespace erp
