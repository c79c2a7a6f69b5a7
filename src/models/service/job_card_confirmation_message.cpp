/*
 * Fills a fixed list of lines from the job card row and joins them into one message. Plain fields
 * go through textOf and amounts through amountOf; an empty value does not remove its line, so the
 * layout is the same for every card.
 */
#include "models/service/job_card_confirmation_message.h"

#include "utils/money.h"
#include "utils/money_text.h"

#include <QStringList>

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key))).trimmed();
}

// Amounts arrive as numbers or as their text; anything unreadable is 0.
QString amountOf(const QVariantMap &row, const char *key)
{
    return MoneyText::screen(row.value(QLatin1String(key)));
}

} // namespace

QString JobCardConfirmationMessage::text(const QString &businessName, const QVariantMap &jobCard)
{
    // Trimming only decides whether the name is blank. Any other name is used as passed, outer
    // spaces included, in both the heading and the closing thanks.
    const QString business = businessName.trimmed().isEmpty() ? QStringLiteral("Your Business") : businessName;
    // Each QString() entry becomes a blank line once joined, so the order of this list is the
    // layout of the message.
    const QStringList lines{
        QStringLiteral("*") + business + QStringLiteral("*"),
        QStringLiteral("*SERVICE JOB CARD*"),
        QString(),
        QStringLiteral("Job Card No: ") + textOf(jobCard, "job_card_number"),
        QString(),
        QStringLiteral("Dear ") + textOf(jobCard, "customer_name") + QStringLiteral(","),
        QString(),
        QStringLiteral("Your service job card has been created successfully."),
        QString(),
        QStringLiteral("Category: ") + textOf(jobCard, "service_category"),
        QStringLiteral("Job Type: ") + textOf(jobCard, "job_type"),
        QStringLiteral("Product / Project: ") + textOf(jobCard, "product_or_project"),
        QString(),
        QStringLiteral("Complaint / Requirement:"),
        textOf(jobCard, "complaint"),
        QString(),
        QStringLiteral("Estimate Amount: ") + amountOf(jobCard, "estimate_amount"),
        QStringLiteral("Advance Amount: ") + amountOf(jobCard, "advance_amount"),
        QStringLiteral("Balance Amount: ") + amountOf(jobCard, "balance_amount"),
        QString(),
        QStringLiteral("Job Status: ") + textOf(jobCard, "job_status"),
        QString(),
        QStringLiteral("Thank you for choosing ") + business + QStringLiteral("."),
    };
    // join() puts line feeds between entries only, so the closing one is added here.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace erp
