/*
 * Turns a lead row, a map keyed by column name, into what the CRM screens and conversions need:
 * job card data, message text, display dates and status history rows. The functions keep no state
 * and store nothing, so the caller has to save what they return. The longest path is
 * jobCardPrefill, which draws its category and notes from two other functions here, while the
 * status functions share currentStatus. The status and reason lists, and the reading of a stored
 * reason, come from CrmLeadFormRules, so that the two classes cannot drift apart.
 */
#include "models/crm/crm_lead_action_rules.h"

#include "models/crm/crm_lead_form_rules.h"
#include "models/customers/customer_whatsapp_number.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include <QDateTime>
#include <QTimeZone>

namespace erp {

namespace {

// A column the row lacks reads as an invalid QVariant and goes through the same conversion as a
// stored value, so callers need no separate check for the key.
QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Finds parts inside words and minds the case, so "laptops" matches "laptop" but "Laptop" does
// not; callers pass text already in lower case.
bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

} // namespace

std::optional<qint64> CrmLeadActionRules::idOf(const QVariantMap &row)
{
    const QVariant id = row.value(QStringLiteral("id"));
    // Tested before converting, so that an id which is not an integer is reported as none instead
    // of being turned into some number.
    if (!Lenient::isInteger(id))
        return std::nullopt;
    return Lenient::toInt(id);
}

const QStringList &CrmLeadActionRules::statuses()
{
    return CrmLeadFormRules::statuses();
}

const QStringList &CrmLeadActionRules::lostReasons()
{
    return CrmLeadFormRules::lostReasons();
}

QString CrmLeadActionRules::serviceCategoryForCrmLead(const QVariantMap &lead)
{
    // The comparisons below take the whole text, so " Laptop " matches once trimmed and lowered,
    // while "E-Seva" and "Other" match nothing and leave the choice to the search in requirement
    // and notes.
    const QString department = textOf(lead, "department").trimmed().toLower();
    if (department == QLatin1String("cctv"))
        return QStringLiteral("CCTV");
    if (department == QLatin1String("computer") || department == QLatin1String("laptop") ||
        department == QLatin1String("computer & laptop") || department == QLatin1String("computer/laptop"))
        return QStringLiteral("Computer & Laptop");
    if (department == QLatin1String("mobile"))
        return QStringLiteral("Mobile");
    if (department == QLatin1String("app & web development") || department == QLatin1String("app/web development") ||
        department == QLatin1String("software"))
        return QStringLiteral("App & Web Development");

    // The space put between the two fields keeps the end of one and the start of the other from
    // forming a word: "lap" and "top" must not read as "laptop".
    QStringList present;
    for (const char *key : {"requirement", "notes"}) {
        if (Lenient::isPresent(lead.value(QLatin1String(key))))
            present << textOf(lead, key);
    }
    const QString text = present.join(QLatin1Char(' ')).toLower();
    // The order of these tests settles a text that fits several categories: "mobile app for a
    // shop" gives "Mobile" because "mobile" is tried before "app".
    if (containsAny(text, {"laptop", "computer", "desktop"}))
        return QStringLiteral("Computer & Laptop");
    if (containsAny(text, {"mobile", "phone"}))
        return QStringLiteral("Mobile");
    if (containsAny(text, {"app", "web", "software"}))
        return QStringLiteral("App & Web Development");
    return QStringLiteral("CCTV");
}

QString CrmLeadActionRules::jobCardNotes(const QVariantMap &lead)
{
    // These three lines are written even when their value is empty; only the source and the notes
    // below are left out when blank.
    QStringList lines{QStringLiteral("CRM Lead: ") + textOf(lead, "lead_number"),
                      QStringLiteral("CRM Category: ") + textOf(lead, "department"),
                      QStringLiteral("CRM Requirement: ") + textOf(lead, "requirement")};
    const QString source = textOf(lead, "lead_source");
    if (!source.trimmed().isEmpty())
        lines << QStringLiteral("Lead Source: ") + source;
    const QString notes = textOf(lead, "notes").trimmed();
    if (!notes.isEmpty())
        lines << notes;
    return lines.join(QLatin1Char('\n'));
}

QVariantMap CrmLeadActionRules::jobCardPrefill(const QVariantMap &lead, const Customer &customer,
                                               const std::optional<QVariantMap> &quotation,
                                               const QVariantList &quotationItems)
{
    // Stays invalid without a quotation, which makes the integer check further down give a null
    // quotation_id in that case as well as for an unusable id.
    const QVariant quotationId = quotation ? quotation->value(QStringLiteral("id")) : QVariant();
    const bool linked = quotation.has_value();
    const QString number = linked ? textOf(*quotation, "quotation_number").trimmed() : QString();
    // A linked quotation wins even if its total is lower: a grand_total of 45000 beside an
    // expected_value of 60000 gives 45000. The estimate_source text below tests the same flag, so
    // the amount and its stated origin agree.
    const double estimate = linked ? Lenient::toDouble(quotation->value(QStringLiteral("grand_total")))
                                   : Lenient::toDouble(lead.value(QStringLiteral("expected_value")));
    // Name, mobile and address come from the customer passed in, not from the lead's own columns,
    // which may differ. Items passed without a quotation are dropped.
    return {
        {QStringLiteral("crm_lead_id"), lead.value(QStringLiteral("id"))},
        {QStringLiteral("customer_id"), customer.id ? QVariant(*customer.id) : QVariant()},
        {QStringLiteral("customer_name"), customer.name},
        {QStringLiteral("customer_mobile"), customer.mobile},
        {QStringLiteral("customer_address"), customer.address},
        {QStringLiteral("customer_email"), customer.email},
        {QStringLiteral("customer_gst"), customer.gst},
        {QStringLiteral("service_category"), serviceCategoryForCrmLead(lead)},
        {QStringLiteral("job_type"), QStringLiteral("New Installation")},
        {QStringLiteral("job_status"), QStringLiteral("Site Visit")},
        {QStringLiteral("product_or_project"), textOf(lead, "requirement")},
        {QStringLiteral("estimate_amount"), estimate},
        {QStringLiteral("estimate_source"),
         linked ? QStringLiteral("Quotation ") + number : QStringLiteral("CRM Expected Value")},
        {QStringLiteral("notes"), jobCardNotes(lead)},
        {QStringLiteral("quotation_id"),
         Lenient::isInteger(quotationId) ? QVariant(Lenient::toInt(quotationId)) : QVariant()},
        {QStringLiteral("quotation_number"), number},
        {QStringLiteral("quotation_notes"), linked ? textOf(*quotation, "notes") : QString()},
        {QStringLiteral("quotation_items"), linked ? quotationItems : QVariantList()},
    };
}

QString CrmLeadActionRules::phoneForWhatsApp(const QVariantMap &lead)
{
    return CustomerWhatsAppNumber::of(textOf(lead, "whatsapp"), textOf(lead, "mobile"));
}

QString CrmLeadActionRules::followUpMessage(const QVariantMap &lead, const QString &businessName)
{
    // Without a requirement the word itself fills the gap, so the sentence still reads "regarding
    // your requirement."
    const QVariant requirement = lead.value(QStringLiteral("requirement"));
    return QStringLiteral("Hello ") + textOf(lead, "name") + QStringLiteral(", this is ") + businessName +
           QStringLiteral(". Following up regarding your ") +
           (Lenient::isPresent(requirement) ? requirement.toString() : QStringLiteral("requirement")) +
           QLatin1Char('.');
}

QString CrmLeadActionRules::displayDateTime(const QVariant &value)
{
    const QString text = Lenient::toText(value);
    if (text.isEmpty())
        return QStringLiteral("-");
    // Ten characters is the length of "yyyy-MM-dd", so the text is taken as a bare date and shown
    // at midnight. Any other text of that length is returned here and does not reach the date-time
    // parsing.
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? AppDate::displayDateTime(QDateTime(date, QTime(0, 0))) : text;
    }
    // The second format is tried only when this one fails. "2024-03-05T10:00:00+05:30" ends up as
    // 04:30 in UTC, while the same text without the offset stays 10:00.
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return text;
    // A zone-less text is shown as written; a zoned one in UTC.
    if (moment.timeSpec() != Qt::LocalTime)
        moment = moment.toUTC();
    return AppDate::displayDateTime(moment);
}

QString CrmLeadActionRules::currentStatus(const QVariantMap &lead)
{
    // The stored text is neither trimmed nor checked against the list, so statusHistory records
    // exactly what the lead held; a caller that needs a listed status has to check it, as
    // statusDialogStart does.
    const QVariant status = lead.value(QStringLiteral("status"));
    return Lenient::isPresent(status) ? status.toString() : QStringLiteral("New");
}

QString CrmLeadActionRules::statusDialogStart(const QVariantMap &lead)
{
    const QString status = currentStatus(lead);
    // The match is exact, so "won" falls back to "Follow-up", whereas a missing status starts on
    // "New", which currentStatus supplies and the list contains.
    return statuses().contains(status) ? status : QStringLiteral("Follow-up");
}

CrmLeadActionRules::LostReasonStart CrmLeadActionRules::lostReasonStart(const QVariantMap &lead)
{
    // The lead form opens a stored reason the same way.
    const CrmLeadFormValues values = CrmLeadFormRules::valuesFor(lead);
    return {values.lostReason, values.otherLostReason};
}

QVariantMap CrmLeadActionRules::statusHistory(const QVariantMap &lead, const QString &newStatus,
                                              const QString &lostReason)
{
    // The reason counts only for exactly "Lost" and is ignored for other statuses. A row is built
    // even when old and new status are equal, unlike in CrmLeadFormRules::editHistory, so a caller
    // that wants no such row must compare first.
    const bool lost = newStatus == QLatin1String("Lost");
    return {{QStringLiteral("lead_id"), lead.value(QStringLiteral("id"))},
            {QStringLiteral("lead_number"), textOf(lead, "lead_number")},
            {QStringLiteral("old_status"), currentStatus(lead)},
            {QStringLiteral("new_status"), newStatus},
            {QStringLiteral("changed_by"), textOf(lead, "assigned_to")},
            {QStringLiteral("notes"), lost ? QStringLiteral("Lost reason: ") + lostReason : QString()}};
}

QString CrmLeadActionRules::quotationSentNotes(const QString &quotationNumber)
{
    // Trimmed before the test, so a number made of spaces gets the wording without a number.
    const QString number = quotationNumber.trimmed();
    return number.isEmpty() ? QStringLiteral("Quotation saved from CRM.")
                            : QStringLiteral("Quotation ") + number + QStringLiteral(" saved from CRM.");
}

QString CrmLeadActionRules::cancelledConversionNotes(const QVariant &notes)
{
    const QString held = Lenient::toText(notes).trimmed();
    // Earlier notes are kept and the sentence goes on a line of its own: " Paid " becomes "Paid",
    // a line feed and the sentence. Applying this to its own result adds the sentence again.
    return (held.isEmpty() ? QString() : held + QLatin1Char('\n')) +
           QStringLiteral("Cancelled after password verification.");
}

} // namespace erp
