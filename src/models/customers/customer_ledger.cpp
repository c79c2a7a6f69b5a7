/*
 * Turns a customer's account summary into a ledger with a running balance, and supplies the texts
 * and financial years that go with it. build converts bills, receipts and return notes to rows of
 * one common shape, sorts them by moment and then walks them once to fill in the balances.
 * visibleRows later picks from those finished rows without recalculating anything. The header
 * figures are copied from the summary, not added up from the rows. The due texts read the
 * due_amount and due_days that build stored in each bill row.
 */
#include "models/customers/customer_ledger.h"

#include "models/customers/customer_due_rules.h"
#include "models/returns/return_rules.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/moment_sort_keys.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace erp {

namespace {

// These row keys are shared by the functions that write rows and those that search or describe
// them, so a changed key must change for both. Some, such as payment_mode, also name the column
// read from the source row.
const QString kDate = QStringLiteral("date");
const QString kParticulars = QStringLiteral("particulars");
const QString kReference = QStringLiteral("reference");
const QString kDebit = QStringLiteral("debit");
const QString kCredit = QStringLiteral("credit");
const QString kBalance = QStringLiteral("balance");
const QString kType = QStringLiteral("type");
const QString kPaymentMode = QStringLiteral("payment_mode");
const QString kBillType = QStringLiteral("bill_type");
const QString kReferenceNumber = QStringLiteral("reference_number");
const QString kDueAmount = QStringLiteral("due_amount");
const QString kDueDays = QStringLiteral("due_days");
const QString kCustomerAdvance = QStringLiteral("Customer Advance");
const QString kPaymentOnAccount = QStringLiteral("Payment on account");

QVariant textOr(const QVariantMap &row, const QString &key, const QString &fallback = QString())
{
    const QVariant value = row.value(key);
    return Lenient::isPresent(value) ? Lenient::toText(value) : fallback;
}

QVariantMap billRow(const CustomerAccountSummary &account, const QVariantMap &bill, const QDateTime &today)
{
    QVariantMap row;
    row.insert(kType, CustomerLedger::kBill);
    row.insert(kParticulars, QStringLiteral("Sales Bill"));
    row.insert(kDate, textOr(bill, QStringLiteral("bill_date")));
    row.insert(kReference, textOr(bill, QStringLiteral("bill_number")));
    row.insert(kDebit, Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
    row.insert(kCredit, 0.0);
    row.insert(kPaymentMode, textOr(bill, kPaymentMode));
    row.insert(kBillType, textOr(bill, kBillType));
    row.insert(QStringLiteral("bill_id"), bill.value(QStringLiteral("id")));
    // The due comes from the account summary, not from the bill map itself, and is fixed here
    // together with the age as of today. Filters and due texts read these stored values later.
    row.insert(kDueAmount, account.billDue(bill));
    row.insert(kDueDays, CustomerDueRules::dueDays(bill, today));
    return row;
}

QVariantMap receiptRow(const QVariantMap &receipt)
{
    const double amount = Lenient::toDouble(receipt.value(QStringLiteral("amount")));
    QVariantMap row;
    row.insert(kType, CustomerLedger::kPayment);
    row.insert(kParticulars, CustomerLedger::receiptName(receipt));
    row.insert(kDate, textOr(receipt, QStringLiteral("payment_date")));
    row.insert(kReference, textOr(receipt, QStringLiteral("receipt_number")));
    // A negative receipt is money handed back, so it moves to the debit side as a positive figure:
    // -250 gives debit 250 and credit 0. Neither column then holds a negative number.
    row.insert(kDebit, amount < 0.0 ? -amount : 0.0);
    row.insert(kCredit, amount > 0.0 ? amount : 0.0);
    row.insert(kPaymentMode, textOr(receipt, kPaymentMode, QStringLiteral("Cash")));
    row.insert(kReferenceNumber, textOr(receipt, kReferenceNumber));
    return row;
}

QVariantMap returnRow(const QVariantMap &note)
{
    QVariantMap row;
    row.insert(kType, CustomerLedger::kReturn);
    row.insert(kParticulars, QStringLiteral("Sales Return"));
    row.insert(kDate, textOr(note, QStringLiteral("return_date")));
    row.insert(kReference,
               ReturnRules::noteNumber(note.value(QStringLiteral("note_number")), note.value(QStringLiteral("id"))));
    row.insert(kDebit, 0.0);
    // Return notes store their total in paise while the rows hold rupees: 12550 becomes 125.50.
    row.insert(kCredit, Lenient::toDouble(note.value(QStringLiteral("total_paise"))) / 100.0);
    return row;
}

// Rows sort by their moment; on one moment a bill before a receipt. Returns
// take the last place of a moment, which the order leaves open.
int rank(const QString &type)
{
    if (type == CustomerLedger::kBill)
        return 0;
    if (type == CustomerLedger::kPayment)
        return 1;
    return 2;
}

// Undated rows count as 1 January 1900, so they come first. A moment read
// per row would ask the time zone for every one: the keys find a day's
// offset once.
MomentSortKeys rowMoments()
{
    return MomentSortKeys(QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch(),
                          static_cast<MomentSortKeys::Parse>(&IsoDate::parseDateTime));
}

bool contains(const QVariantMap &row, const QString &key, const QString &query)
{
    const auto found = row.constFind(key);
    // Row types carry different keys; a return row, for instance, has no payment_mode. The end
    // check must come first, as the iterator may not be read when the key is missing.
    return found != row.constEnd() && Lenient::toText(*found).toLower().contains(query);
}

} // namespace

CustomerLedger CustomerLedger::build(const CustomerAccountSummary &account, const QString &year, const QDateTime &today)
{
    CustomerLedger ledger;
    ledger.m_opening = account.yearOpeningBalance();
    ledger.m_carried = account.carriedForward();
    ledger.m_totalSales = account.totalSales();
    ledger.m_totalReceived = account.totalReceived();
    ledger.m_totalReturned = account.totalReturned();
    ledger.m_closing = account.closingBalance();
    ledger.m_dueBillCount = account.dueBillCount();

    // A later year opens with what the earlier ones left, not the master
    // opening balance again.
    const double opening = account.yearOpeningBalance();
    QVariantMap openingRow;
    openingRow.insert(kType, kOpening);
    openingRow.insert(kParticulars, QStringLiteral("Opening Balance"));
    openingRow.insert(kDate, financialYearStartDate(year));
    openingRow.insert(kReference, QStringLiteral("OB"));
    // The signed opening goes to one side only: 800 owed by the customer is a debit of 800, and an
    // advance of 800 (-800) is a credit of 800. The balance column keeps the sign.
    openingRow.insert(kDebit, opening > 0.0 ? opening : 0.0);
    openingRow.insert(kCredit, opening < 0.0 ? -opening : 0.0);
    openingRow.insert(kBalance, opening);

    struct Keyed {
        qint64 moment;
        int rank;
        QVariantMap row;
    };
    MomentSortKeys moments = rowMoments();
    std::vector<Keyed> collected;
    collected.reserve(
        static_cast<std::size_t>(account.bills().size() + account.receipts().size() + account.returns().size()));
    for (const QVariantMap &bill : account.bills()) {
        QVariantMap row = billRow(account, bill, today);
        // The braces evaluate left to right, so the date is read before the row is moved away;
        // keep moment ahead of row in Keyed. The literal 0 here and 1 for receipts are the values
        // rank gives for those types and must stay in step with it.
        collected.push_back({moments.of(row.value(kDate)), 0, std::move(row)});
    }
    for (const QVariantMap &receipt : account.receipts()) {
        QVariantMap row = receiptRow(receipt);
        collected.push_back({moments.of(row.value(kDate)), 1, std::move(row)});
    }
    for (const QVariantMap &note : account.returns()) {
        QVariantMap row = returnRow(note);
        collected.push_back({moments.of(row.value(kDate)), rank(kReturn), std::move(row)});
    }
    // Rows equal in both moment and rank keep the order in which the account lists them.
    std::stable_sort(collected.begin(), collected.end(), [](const Keyed &a, const Keyed &b) {
        return a.moment != b.moment ? a.moment < b.moment : a.rank < b.rank;
    });

    // The running balance is kept in whole paise so that thousands of rows
    // add up without drift.
    qint64 balance = Money::toPaise(opening);
    // Money paid on account first clears the due the year opened with (it
    // has no bill to go against); only what is paid beyond it is an advance.
    qint64 openingDueLeft = std::max<qint64>(0, balance);
    ledger.m_rows.reserve(static_cast<qsizetype>(collected.size()) + 1);
    ledger.m_rows.append(openingRow);
    for (Keyed &entry : collected) {
        // A receipt is renamed whole, even when it is larger than what is left. With 1000 due at
        // the opening, on-account receipts of 600, 700 and 200 leave 400, then -300; the first two
        // read "Payment on account" and the third stays "Customer Advance". This relies on the
        // sorted order, as the earliest receipts clear the due first.
        if (openingDueLeft > 0 && entry.row.value(kParticulars).toString() == kCustomerAdvance) {
            entry.row.insert(kParticulars, kPaymentOnAccount);
            openingDueLeft -= Money::toPaise(entry.row.value(kCredit).toDouble());
        }
        // Debits raise what the customer owes and credits lower it. From an opening 500, a bill of
        // 1200 gives 1700, a receipt of 700 gives 1000 and a return of 100 gives 900.
        balance +=
            Money::toPaise(entry.row.value(kDebit).toDouble()) - Money::toPaise(entry.row.value(kCredit).toDouble());
        entry.row.insert(kBalance, Money::fromPaise(balance));
        ledger.m_rows.append(std::move(entry.row));
    }
    return ledger;
}

QList<QVariantMap> CustomerLedger::visibleRows(const QString &dueFilter, const QString &search) const
{
    const QString query = search.trimmed().toLower();
    const bool allRows = dueFilter == CustomerDueRules::kAllTransactions;
    if (allRows && query.isEmpty())
        return m_rows;
    static const QStringList searched{kParticulars, kReference, kPaymentMode, kReferenceNumber, kBillType};
    QList<QVariantMap> visible;
    for (const QVariantMap &row : m_rows) {
        if (!allRows) {
            // Any filter other than all transactions is about dues, so the opening row, receipts
            // and returns drop out and only bills are tested by age and due.
            if (row.value(kType).toString() != kBill ||
                !CustomerDueRules::matches(row.value(kDueDays).toInt(), dueFilter,
                                           Lenient::toDouble(row.value(kDueAmount))))
                continue;
        }
        // One searched field containing the query is enough. Dates and amounts are not among them,
        // so typing a figure finds it only inside a reference or another searched text.
        if (!query.isEmpty() && std::none_of(searched.cbegin(), searched.cend(),
                                             [&row, &query](const QString &key) { return contains(row, key, query); }))
            continue;
        visible.append(row);
    }
    return visible;
}

double CustomerLedger::totalDue() const
{
    return std::max(0.0, m_closing);
}

QString CustomerLedger::receiptName(const QVariantMap &receipt)
{
    const double amount = Lenient::toDouble(receipt.value(QStringLiteral("amount")));
    const auto mentionsRefund = [&receipt](const QString &key) {
        return Lenient::toText(receipt.value(key)).toLower().contains(QStringLiteral("refund"));
    };
    // The refund test comes first, so a receipt whose notes or reference number mention a refund
    // is never named an advance. Without a bill, a positive amount is an advance, while an amount
    // of 0 falls through to "Payment Received".
    if (amount < 0.0 || mentionsRefund(QStringLiteral("notes")) || mentionsRefund(kReferenceNumber))
        return QStringLiteral("Customer Refund");
    if (!Lenient::isPresent(receipt.value(QStringLiteral("bill_id"))) && amount > 0.0)
        return kCustomerAdvance;
    return QStringLiteral("Payment Received");
}

QString CustomerLedger::financialYearStartDate(const QString &year)
{
    bool ok = false;
    const int first = year.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    // "2026-27" gives 2026 and so "2026-04-01". The year is padded to four digits to keep the date
    // in ISO form.
    return QStringLiteral("%1-04-01").arg(ok ? first : 2026, 4, 10, QLatin1Char('0'));
}

QString CustomerLedger::financialYearOf(const QDate &day)
{
    // January to March belong to the year that began the April before: 15 February 2027 gives
    // start 2026 and "2026-27". The remainder and the padding keep the second part at two digits,
    // so 2099 gives "2099-00".
    const int start = day.month() >= 4 ? day.year() : day.year() - 1;
    return QStringLiteral("%1-%2").arg(start).arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

QStringList CustomerLedger::financialYears(const QDate &today, const QStringList &more)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}$"));
    QStringList years{QStringLiteral("2026-27"), QStringLiteral("2027-28"), QStringLiteral("2028-29"),
                      QStringLiteral("2029-30"), QStringLiteral("2030-31")};
    if (today.isValid())
        years.append(financialYearOf(today));
    for (const QString &year : more) {
        const QString trimmed = year.trimmed();
        if (shape.match(trimmed).hasMatch())
            years.append(trimmed);
    }
    // Sorting as text is also sorting by time, because the years added from more have passed the
    // four-digit shape test.
    years.sort();
    years.removeDuplicates();
    return years;
}

QStringList CustomerLedger::yearsOf(const QList<QVariantMap> &bills, const QList<QVariantMap> &payments)
{
    QStringList years;
    const auto add = [&years](const QVariantMap &row, const QString &dateKey) {
        // A row whose date cannot be read adds no year. The years come out in the order they are
        // first met, bills before payments, and are not sorted here.
        const std::optional<QDate> day = IsoDate::parseDate(row.value(dateKey));
        if (!day)
            return;
        const QString year = financialYearOf(*day);
        if (!years.contains(year))
            years.append(year);
    };
    for (const QVariantMap &bill : bills)
        add(bill, QStringLiteral("bill_date"));
    for (const QVariantMap &payment : payments)
        add(payment, QStringLiteral("payment_date"));
    return years;
}

bool CustomerLedger::owes(const QVariantMap &billRow)
{
    // dueLine and dueDetail both ask this first, so they switch to "Paid" at the same amount.
    return Lenient::toDouble(billRow.value(kDueAmount)) > Money::kTolerance;
}

QString CustomerLedger::dueLine(const QVariantMap &billRow)
{
    if (!owes(billRow))
        return QStringLiteral("Paid");
    return CustomerDueRules::ageLabel(billRow.value(kDueDays).toInt()) + QStringLiteral(" • ") +
           MoneyText::screen(Lenient::toDouble(billRow.value(kDueAmount)));
}

QString CustomerLedger::dueDetail(const QVariantMap &billRow)
{
    if (!owes(billRow))
        return QStringLiteral("Paid");
    return MoneyText::screen(Lenient::toDouble(billRow.value(kDueAmount))) + QStringLiteral(" • ") +
           CustomerDueRules::ageLabel(billRow.value(kDueDays).toInt());
}

QString CustomerLedger::settlementLabel(const QVariant &settlementType)
{
    const QString type = Lenient::toText(settlementType);
    const QString upper = type.toUpper();
    if (upper == QLatin1String("CUSTOMER_ADVANCE"))
        return QStringLiteral("Customer Advance created");
    if (upper == QLatin1String("CUSTOMER_REFUND"))
        return QStringLiteral("Customer Refund");
    if (upper == QLatin1String("CUSTOMER_ADVANCE_APPLIED"))
        return QStringLiteral("Customer Advance applied");
    // An unlisted type keeps its own letter case and only loses its underscores, so "Bill_Payment"
    // reads "Bill Payment". The copy is needed because replace changes the string in place and
    // type is const.
    return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString CustomerLedger::settlementLine(const QVariantMap &settlement)
{
    const QString separator = QStringLiteral("  •  ");
    QString line = AppDate::displayStored(settlement.value(QStringLiteral("settlement_date"))) + separator +
                   Lenient::toText(settlement.value(QStringLiteral("source_number")));
    const QString reference = Lenient::toText(settlement.value(kReferenceNumber));
    // A blank reference is left out together with its separator, so the line does not end in a
    // bullet.
    if (!reference.trimmed().isEmpty())
        line += separator + reference;
    return line;
}

} // namespace erp
