/*
 * Carries a lead from its stored row into the form's entries and back, and builds the history row
 * that goes with a save. Opening runs through valuesFor, which checks the choices against the
 * fixed lists; saving runs through leadRow, which does not check them again. A save of a new lead
 * pairs with createdHistory and an edit with editHistory, which needs the lead row as it was
 * before the save to see whether the status moved. The lists are the only shared state and stay
 * constant once built.
 */
#include "models/crm/crm_lead_form_rules.h"

#include "utils/money.h"
#include "utils/money_text.h"

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Compares exactly, so a stored "cctv" is not "CCTV" and gives the fallback. The form then holds
// the fallback, and saving it through leadRow replaces the stored text.
QString choiceOf(const QVariantMap &row, const char *key, const QStringList &list, const QString &fallback)
{
    const QString stored = textOf(row, key);
    return list.contains(stored) ? stored : fallback;
}

} // namespace

const QStringList &CrmLeadFormRules::departments()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The first entry doubles as the default in valuesFor, so reordering the list changes
    // what a new lead starts with.
    static const QStringList values{QStringLiteral("CCTV"),   QStringLiteral("Computer"), QStringLiteral("Laptop"),
                                    QStringLiteral("Mobile"), QStringLiteral("E-Seva"),   QStringLiteral("Other")};
    return values;
}

const QStringList &CrmLeadFormRules::leadSources()
{
    // As with the departments, the first entry, "Walk-in", is the default for a missing or
    // unlisted source.
    static const QStringList values{
        QStringLiteral("Walk-in"),  QStringLiteral("WhatsApp"),          QStringLiteral("Phone Call"),
        QStringLiteral("Facebook"), QStringLiteral("Instagram"),         QStringLiteral("YouTube"),
        QStringLiteral("Referral"), QStringLiteral("Existing Customer"), QStringLiteral("Other")};
    return values;
}

const QStringList &CrmLeadFormRules::priorities()
{
    static const QStringList values{QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High"),
                                    QStringLiteral("Urgent")};
    return values;
}

const QStringList &CrmLeadFormRules::temperatures()
{
    static const QStringList values{QStringLiteral("HOT"), QStringLiteral("WARM"), QStringLiteral("COLD")};
    return values;
}

const QStringList &CrmLeadFormRules::statuses()
{
    // Some of these texts are repeated as literals elsewhere: "Lost" switches the reason on in
    // savedLostReason, and "New" and "Follow-up" serve as fallbacks. A changed spelling has to be
    // changed there too.
    static const QStringList values{QStringLiteral("New"),        QStringLiteral("Follow-up"),
                                    QStringLiteral("Site Visit"), QStringLiteral("Quotation Sent"),
                                    QStringLiteral("Won"),        QStringLiteral("Lost")};
    return values;
}

const QStringList &CrmLeadFormRules::lostReasons()
{
    // "Price" is the default because it stands first, and "Other" is compared by its text in
    // savedLostReason, so it must keep this spelling.
    static const QStringList values{QStringLiteral("Price"),       QStringLiteral("Competitor"),
                                    QStringLiteral("No Budget"),   QStringLiteral("Postponed"),
                                    QStringLiteral("No Response"), QStringLiteral("Other")};
    return values;
}

CrmLeadFormValues CrmLeadFormRules::valuesFor(const std::optional<QVariantMap> &lead)
{
    // A new lead becomes an empty row and takes the same path as a stored one, ending with the
    // defaults "CCTV", "Walk-in", "Normal", "WARM" and "New".
    const QVariantMap row = lead.value_or(QVariantMap());
    CrmLeadFormValues v;
    v.name = textOf(row, "name");
    v.mobile = textOf(row, "mobile");
    v.whatsapp = textOf(row, "whatsapp");
    v.address = textOf(row, "address");
    v.requirement = textOf(row, "requirement");
    v.sourceDetail = textOf(row, "lead_source_detail");
    v.expectedValue = expectedValueText(row.value(QStringLiteral("expected_value")));
    v.assignedTo = textOf(row, "assigned_to");
    v.nextFollowUp = textOf(row, "next_follow_up");
    v.notes = textOf(row, "notes");
    v.nextAction = textOf(row, "next_action");
    v.customerId = customerIdOf(row.value(QStringLiteral("customer_id")));
    v.department = choiceOf(row, "department", departments(), departments().constFirst());
    v.leadSource = choiceOf(row, "lead_source", leadSources(), leadSources().constFirst());
    v.priority = choiceOf(row, "priority", priorities(), QStringLiteral("Normal"));
    v.temperature = choiceOf(row, "temperature", temperatures(), QStringLiteral("WARM"));
    v.status = choiceOf(row, "status", statuses(), QStringLiteral("New"));
    // An unlisted reason such as "Too far" has to open as "Other" with "Too far" in the text
    // entry, so that savedLostReason gives the same text back on saving. A stored "Other" is
    // itself listed and opens with the text entry empty.
    const QString reason = textOf(row, "lost_reason");
    if (reason.isEmpty()) {
        v.lostReason = lostReasons().constFirst();
    } else if (lostReasons().contains(reason)) {
        v.lostReason = reason;
    } else {
        v.lostReason = QStringLiteral("Other");
        v.otherLostReason = reason;
    }
    return v;
}

QString CrmLeadFormRules::expectedValueText(const QVariant &stored)
{
    if (!Lenient::isPresent(stored))
        return {};
    // Only numbers are reformatted, so 150000 shows as "150000.0", while a stored text "1,50,000"
    // keeps its commas until leadRow reads it as a number.
    if (Lenient::isNumber(stored))
        return MoneyText::shortestReal(stored.toDouble());
    return stored.toString();
}

std::optional<qint64> CrmLeadFormRules::customerIdOf(const QVariant &stored)
{
    bool ok = false;
    // The whole text must be an integer: " 12 " gives 12, but "12a" gives none. The flag is needed
    // because a failed conversion returns 0, which would otherwise pass for an id.
    const qint64 id = Lenient::toText(stored).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

QString CrmLeadFormRules::customerLabel(const QString &name, const QString &mobile)
{
    return name + QStringLiteral(" - ") + mobile;
}

QString CrmLeadFormRules::savedLostReason(const CrmLeadFormValues &values)
{
    // The status is tested first, so a reason still selected after the user moves from "Lost" to
    // "Won" is not saved.
    if (values.status != QLatin1String("Lost"))
        return QStringLiteral("");
    return values.lostReason == QLatin1String("Other") ? values.otherLostReason.trimmed() : values.lostReason;
}

QVariantMap CrmLeadFormRules::leadRow(const CrmLeadFormValues &v)
{
    // Typed texts are trimmed here, while the choices are written as they stand. A lead without a
    // customer still gets the customer_id key, with a null value, so an earlier link can be
    // cleared. The lead's own id is not among the keys, so an update has to supply it separately.
    return {
        {QStringLiteral("customer_id"), v.customerId ? QVariant(*v.customerId) : QVariant()},
        {QStringLiteral("name"), v.name.trimmed()},
        {QStringLiteral("mobile"), v.mobile.trimmed()},
        {QStringLiteral("whatsapp"), v.whatsapp.trimmed()},
        {QStringLiteral("address"), v.address.trimmed()},
        {QStringLiteral("requirement"), v.requirement.trimmed()},
        {QStringLiteral("department"), v.department},
        {QStringLiteral("lead_source"), v.leadSource},
        {QStringLiteral("lead_source_detail"), v.sourceDetail.trimmed()},
        // "1,50,000" or a blank entry reads as 0.
        {QStringLiteral("expected_value"), Lenient::toDouble(QVariant(v.expectedValue.trimmed()))},
        {QStringLiteral("assigned_to"), v.assignedTo.trimmed()},
        {QStringLiteral("priority"), v.priority},
        {QStringLiteral("temperature"), v.temperature},
        {QStringLiteral("next_follow_up"), v.nextFollowUp.trimmed()},
        {QStringLiteral("next_action"), v.nextAction.trimmed()},
        {QStringLiteral("status"), v.status},
        {QStringLiteral("lost_reason"), savedLostReason(v)},
        {QStringLiteral("notes"), v.notes.trimmed()},
    };
}

QVariantMap CrmLeadFormRules::createdHistory(const CrmLeadFormValues &values, const QString &changedAt)
{
    // Holds no lead id, so the code that stores the row has to add the link to the lead; the same
    // goes for editHistory.
    return {{QStringLiteral("old_status"), QStringLiteral("")},
            {QStringLiteral("new_status"), values.status},
            {QStringLiteral("changed_at"), changedAt},
            {QStringLiteral("changed_by"), values.assignedTo.trimmed()},
            {QStringLiteral("notes"), QStringLiteral("Lead created")}};
}

QString CrmLeadFormRules::oldStatus(const QVariantMap &lead)
{
    const QVariant status = lead.value(QStringLiteral("status"));
    return Lenient::isPresent(status) ? status.toString() : QStringLiteral("New");
}

std::optional<QVariantMap> CrmLeadFormRules::editHistory(const QVariantMap &lead, const CrmLeadFormValues &values,
                                                         const QString &changedAt)
{
    const QString from = oldStatus(lead);
    // A lead with no status counts as "New", so saving it as "New" writes no history. The old side
    // is the raw stored text: "won" opens in the form as "New", and saving that records a change
    // from "won" to "New".
    if (from == values.status)
        return std::nullopt;
    const QString reason = savedLostReason(values);
    // The changed_by value is the assigned person from the form's entries, after the edit, not the
    // one stored before it.
    return QVariantMap{
        {QStringLiteral("old_status"), from},
        {QStringLiteral("new_status"), values.status},
        {QStringLiteral("changed_at"), changedAt},
        {QStringLiteral("changed_by"), values.assignedTo.trimmed()},
        {QStringLiteral("notes"),
         values.status == QLatin1String("Lost") ? QStringLiteral("Lost reason: ") + reason : QStringLiteral("")},
    };
}

} // namespace erp
