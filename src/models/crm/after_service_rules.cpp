/*
 * Builds the texts that after-service screens show for leads, reminders and logged calls, and
 * decides when a reminder may be worked. Each method reads loosely typed row maps and returns a
 * value without changing the row or keeping state. The reminder's state comes from several
 * columns, so statusChip tests them in a fixed order of precedence and takes the actionable answer
 * as an argument instead of working it out.
 */
#include "models/crm/after_service_rules.h"

#include "models/numbers/document_series.h"
#include "utils/app_date.h"
#include "utils/money.h"

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

QString orDash(const QVariantMap &row, const char *key)
{
    const QVariant value = row.value(QLatin1String(key));
    return Lenient::isPresent(value) ? value.toString() : QStringLiteral("-");
}

bool completed(const QVariantMap &reminder)
{
    // The status has to match in exact letter case, unlike the correction and result columns,
    // which are trimmed and upper-cased before the test.
    return textOf(reminder, "status") == QLatin1String("Completed");
}

} // namespace

QString AfterServiceRules::ascNumber(const QVariantMap &lead, qint64 id)
{
    const QString stored = textOf(lead, "after_service_number").trimmed();
    // A stored number without the series prefix is ignored, and one is formatted from the id
    // instead.
    if (stored.startsWith(QLatin1String(DocumentSeriesRules::of(DocumentSeries::afterService).prefix)))
        return stored;
    return DocumentSeriesRules::format(DocumentSeries::afterService, id);
}

QString AfterServiceRules::ascNumber(const QVariantMap &lead)
{
    return ascNumber(lead, Lenient::toInt(lead.value(QStringLiteral("id"))));
}

QString AfterServiceRules::ratingText(const QVariant &rating)
{
    const qint64 value = Lenient::toInt(rating);
    return value > 0 ? QString::number(value) + QStringLiteral(" / 5") : QStringLiteral("Not rated");
}

QString AfterServiceRules::listChip(const QVariantMap &lead)
{
    // The pending count decides alone: at 0 the chip reads "Completed" even if the row still
    // carries a next label or due date.
    if (Lenient::toInt(lead.value(QStringLiteral("pending_count"))) == 0)
        return QStringLiteral("Completed");
    const QVariant label = lead.value(QStringLiteral("next_reminder_label"));
    return (Lenient::isPresent(label) ? label.toString() : QStringLiteral("Follow-up")) + QStringLiteral(" • ") +
           textOf(lead, "next_due_date");
}

QString AfterServiceRules::listFacts(const QVariantMap &lead)
{
    return QStringLiteral("Mobile: ") + orDash(lead, "mobile_number") + QStringLiteral("    JC: ") +
           orDash(lead, "job_card_number") + QStringLiteral("    Invoice: ") + orDash(lead, "invoice_number") +
           QStringLiteral("    Satisfaction: ") + ratingText(lead.value(QStringLiteral("satisfaction_rating")));
}

bool AfterServiceRules::isActionable(const QVariantMap &reminder, const QList<QVariantMap> &ladder, const QDate &today)
{
    if (completed(reminder))
        return false;
    const QString due = textOf(reminder, "due_date").trimmed();
    // Comparing text gives date order because year, month and day are zero-filled and run from
    // largest to smallest: "2025-03-10" is after "2025-03-09". A reminder due today passes.
    if (!due.isEmpty() && due > today.toString(QStringLiteral("yyyy-MM-dd")))
        return false;
    const qint64 sequence = Lenient::toInt(reminder.value(QStringLiteral("sequence_no")));
    // The ladder has to be in ascending sequence order, since the loop stops at the first entry
    // that is not earlier than this reminder. With 1 completed and 2 open, reminder 3 is refused
    // at 2, while reminder 2 is accepted once the loop reaches its own entry.
    for (const QVariantMap &other : ladder) {
        if (Lenient::toInt(other.value(QStringLiteral("sequence_no"))) >= sequence)
            return true;
        if (!completed(other))
            return false;
    }
    // Reached when the ladder is empty or holds nothing but earlier, completed reminders.
    return true;
}

bool AfterServiceRules::correctionPending(const QVariantMap &reminder)
{
    return textOf(reminder, "correction_status").trimmed().toUpper() == QLatin1String("PENDING");
}

bool AfterServiceRules::correctionDone(const QVariantMap &reminder)
{
    return textOf(reminder, "correction_status").trimmed().toUpper() == QLatin1String("DONE");
}

bool AfterServiceRules::linkedToCrm(const QVariantMap &reminder)
{
    // An id of 0 counts as no link.
    return Lenient::toInt(reminder.value(QStringLiteral("crm_lead_id"))) != 0;
}

QString AfterServiceRules::statusChip(const QVariantMap &reminder, bool actionable)
{
    const QString result = textOf(reminder, "result_type").trimmed().toUpper();
    const QString crmNumber = textOf(reminder, "crm_lead_number").trimmed();
    // The recorded result is tested ahead of the correction and status columns, so it decides the
    // chip even when a correction status is still stored. A CRM result without a lead number falls
    // through to the tests below.
    if (result == QLatin1String("CRM") && !crmNumber.isEmpty())
        return QStringLiteral("Completed • CRM ") + crmNumber;
    if (result == QLatin1String("SATISFIED"))
        return QStringLiteral("Completed • Satisfied • ") + textOf(reminder, "satisfaction_rating") +
               QStringLiteral(" / 5");
    if (correctionPending(reminder))
        return QStringLiteral("Correction Pending");
    // This has to come before the completed and actionable tests, or the prompt to choose a result
    // would be hidden by a more general chip.
    if (correctionDone(reminder))
        return QStringLiteral("Corrected • Choose Satisfied / Add CRM");
    if (completed(reminder))
        return QStringLiteral("Completed");
    if (actionable)
        return QStringLiteral("Action Due");
    // What is left is neither finished, under correction nor actionable, so the due date is shown.
    const QString due = textOf(reminder, "due_date").trimmed();
    return QStringLiteral("Locked until ") + AppDate::format(due, due);
}

QString AfterServiceRules::communicationTitle(const QVariantMap &communication)
{
    const QVariant label = communication.value(QStringLiteral("reminder_label"));
    const QVariant type = communication.value(QStringLiteral("communication_type"));
    // Missing parts get a default word, so the title keeps its three-part shape: a row without
    // label and type starts "General • Call • ".
    return (Lenient::isPresent(label) ? label.toString() : QStringLiteral("General")) + QStringLiteral(" • ") +
           (Lenient::isPresent(type) ? type.toString() : QStringLiteral("Call")) + QStringLiteral(" • ") +
           AppDate::formatDateTime(communication.value(QStringLiteral("communication_date")), QString());
}

QStringList AfterServiceRules::communicationSummary(const QVariantMap &communication)
{
    const auto shown = [&](const char *key) {
        const QString value = textOf(communication, key).trimmed();
        // The value is trimmed before the test, so a note of blanks shows as a dash.
        return value.isEmpty() ? QStringLiteral("-") : value;
    };
    QStringList lines{
        QStringLiteral("Staff: ") + shown("staff_name"), QStringLiteral("Customer: ") + shown("customer_response"),
        QStringLiteral("Notes: ") + shown("notes"),
        QStringLiteral("Satisfaction: ") + ratingText(communication.value(QStringLiteral("satisfaction_rating")))};
    const QString next = textOf(communication, "next_action").trimmed();
    // The next action is the one optional line, so the list has four or five entries and callers
    // cannot count on a fifth.
    if (!next.isEmpty())
        lines << QStringLiteral("Next: ") + next;
    return lines;
}

QString AfterServiceRules::whatsAppMessage(const QVariantMap &lead, const QString &businessName)
{
    // The message is plain text; nothing here encodes it for use in a link.
    return QStringLiteral("Hello ") + textOf(lead, "customer_name") + QStringLiteral(", this is ") + businessName +
           QStringLiteral(". We are following up on your recent service (") + textOf(lead, "job_card_number") +
           QStringLiteral("). Is everything working well? Please share your feedback.");
}

} // namespace erp
