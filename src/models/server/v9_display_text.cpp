/*
 * Builds display text for server records whose fields vary from row to row. Both the title and the
 * subtitle walk a fixed list of keys and pass over those that read as null, but the title stops at
 * the first usable value while the subtitle gathers them all. Values go through textOf and
 * subtitle keys through v9Label, so a change to either shows in every subtitle.
 */
#include "models/server/v9_display_text.h"

#include "models/server/ostrel_json.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace erp {

QString V9DisplayText::v9Label(const QString &key)
{
    QStringList pieces = key.split(QLatin1Char('_'));
    for (QString &piece : pieces) {
        // A doubled or outer "_" leaves an empty piece, which has no first character to change. It
        // still counts in the join, so "a__b" becomes "A  B" with two blanks.
        if (!piece.isEmpty())
            piece[0] = piece.at(0).toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

QString V9DisplayText::v9RowTitle(const nlohmann::ordered_json &row)
{
    // The order is the priority: a row with both "staff_name" and "customer_name" is titled by the
    // staff name.
    static const char *const keys[] = {"loan_name",     "payment_type",   "staff_name",  "name",        "product_name",
                                       "bill_number",   "receipt_number", "sale_number", "lead_number", "site_name",
                                       "customer_name", "kind",           "category"};
    for (const char *key : keys) {
        const auto &value = OstrelJson::at(row, key);
        if (value.is_null())
            continue;
        const QString text = textOf(value);
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("Record ") + OstrelJson::field(row, "id");
}

QString V9DisplayText::_rowSubtitle(const nlohmann::ordered_json &row)
{
    // Parts appear in this order, not the row's own: a row holding status "Open" and then id 7
    // gives "Id: 7 • Status: Open".
    static const char *const keys[] = {"id",
                                       "branch",
                                       "attendance_date",
                                       "salary_month",
                                       "bill_date",
                                       "payment_date",
                                       "expense_date",
                                       "status",
                                       "employment_status",
                                       "fund_status",
                                       "payroll_status",
                                       "advance_status",
                                       "expense_status",
                                       "payment_status",
                                       "loan_status",
                                       "payment_type",
                                       "lender_name",
                                       "outstanding_principal",
                                       "emi_amount",
                                       "next_emi_date",
                                       "total_amount",
                                       "amount",
                                       "grand_total",
                                       "net_salary",
                                       "balance_amount"};
    QStringList parts;
    for (const char *key : keys) {
        const auto &value = OstrelJson::at(row, key);
        if (value.is_null())
            continue;
        // Unlike the title, an empty text is not skipped here; it leaves its label with nothing
        // after the colon.
        parts.append(v9Label(QString::fromLatin1(key)) + QStringLiteral(": ") + textOf(value));
    }
    return parts.join(QStringLiteral(" • "));
}

QString V9DisplayText::textOf(const nlohmann::ordered_json &value)
{
    return OstrelJson::textForm(value);
}

} // namespace erp
