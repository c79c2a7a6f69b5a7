/*
 * Turns the ledger rows, held as maps, into ready texts and flags for display. PagedTableModel
 * does the paging and keeps the rows; data answers the ledger roles and passes all others on.
 * Values that belong to one kind of row come back empty or false for the rest, so a caller needn't
 * check the kind first.
 */
#include "pages/customer/customer_ledger_row_model.h"

#include "models/customers/customer_ledger.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"

namespace erp {

namespace {

// Zero and negative amounts give an empty text, so the unused side of an entry stays blank.
QString side(const QVariantMap &row, const QString &key)
{
    const double amount = Lenient::toDouble(row.value(key));
    return amount > 0.0 ? MoneyText::screen(amount) : QString();
}

} // namespace

CustomerLedgerRowModel::CustomerLedgerRowModel(FetchPage fetch, QObject *parent)
    : PagedTableModel({{QStringLiteral("particulars"), QStringLiteral("Transaction")}}, std::move(fetch),
                      kDefaultPageSize, parent)
{}

QVariant CustomerLedgerRowModel::data(const QModelIndex &index, int role) const
{
    // Must come before rowAt, which needs a row that is already loaded. Roles up to RowRole belong
    // to the base class.
    if (!index.isValid() || index.row() >= rowCount() || role <= RowRole)
        return PagedTableModel::data(index, role);
    const QVariantMap &row = rowAt(index.row());
    const QString kind = row.value(QStringLiteral("type")).toString();
    switch (role) {
    case ParticularsRole:
        return row.value(QStringLiteral("particulars")).toString();
    case DateTextRole:
        return AppDate::displayStored(row.value(QStringLiteral("date")));
    case ReferenceRole:
        return Lenient::toText(row.value(QStringLiteral("reference")));
    case ModeTextRole:
        return kind == CustomerLedger::kPayment ? Lenient::toText(row.value(QStringLiteral("payment_mode")))
                                                : QString();
    case DueTextRole:
        return kind == CustomerLedger::kBill ? CustomerLedger::dueLine(row) : QString();
    case OwesRole:
        return kind == CustomerLedger::kBill && CustomerLedger::owes(row);
    case DebitTextRole:
        return side(row, QStringLiteral("debit"));
    case CreditTextRole:
        return side(row, QStringLiteral("credit"));
    case BalanceTextRole:
        // Unlike debit and credit, the balance is shown at zero and below too.
        return MoneyText::screen(Lenient::toDouble(row.value(QStringLiteral("balance"))));
    case KindRole:
        return kind;
    default:
        return PagedTableModel::data(index, role);
    }
}

} // namespace erp

#include "moc_customer_ledger_row_model.cpp"
