/*
 * Shows one ledger row, given as a map, in a form of label and value pairs with an optional note
 * and a Close button. The constructor reads the map once and passes each pair through addLine(),
 * which fills the form and records the same text in m_lines. Optional fields are left out when
 * empty, while the date, both amounts and the balance appear for every row. The form has to exist
 * before the first addLine() call.
 */
#include "pages/customer/customer_ledger_details_dialog.h"

#include "models/customers/customer_ledger.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Zero and negative amounts both give a dash, so a row with a debit of 250 and a credit of 0 shows
// the amount beside Debit and "-" beside Credit.
QString amountOrDash(const QVariant &value)
{
    const double amount = Lenient::toDouble(value);
    return amount > 0.0 ? MoneyText::screen(amount) : QStringLiteral("-");
}

} // namespace

CustomerLedgerDetailsDialog::CustomerLedgerDetailsDialog(const QVariantMap &row, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ledger-details-sheet"));
    const QString particulars = Lenient::toText(row.value(QStringLiteral("particulars")));
    setWindowTitle(particulars.isEmpty() ? QStringLiteral("Transaction") : particulars);
    setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(this);
    // Reads the title back from the window, so the heading gets the same "Transaction" fallback
    // when the particulars are empty.
    auto *heading = new QLabel(windowTitle(), this);
    heading->setObjectName(QStringLiteral("details-heading"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    m_form = new QFormLayout;
    // Added while still empty to fix its place between the heading and the note; rows added later
    // appear here.
    layout->addLayout(m_form);

    const QString type = row.value(QStringLiteral("type")).toString();
    const auto text = [&row](const char *key) { return Lenient::toText(row.value(QString::fromUtf8(key))); };
    addLine(QStringLiteral("Date"), AppDate::displayStored(row.value(QStringLiteral("date"))));
    if (!text("reference").isEmpty())
        addLine(QStringLiteral("Reference"), text("reference"));
    if (!text("payment_mode").isEmpty())
        addLine(QStringLiteral("Payment Mode"), text("payment_mode"));
    if (!text("reference_number").isEmpty())
        addLine(QStringLiteral("Payment Reference"), text("reference_number"));
    if (!text("bill_type").isEmpty())
        addLine(QStringLiteral("Bill Type"), text("bill_type"));
    addLine(QStringLiteral("Debit"), amountOrDash(row.value(QStringLiteral("debit"))));
    addLine(QStringLiteral("Credit"), amountOrDash(row.value(QStringLiteral("credit"))));
    // Formatted directly and not through amountOrDash(), because a balance of zero or below is a
    // real result that a dash would hide.
    addLine(QStringLiteral("Running Balance"),
            MoneyText::screen(Lenient::toDouble(row.value(QStringLiteral("balance")))));
    // Only bills get a due line, and its wording comes from CustomerLedger, which is given the
    // whole row.
    if (type == CustomerLedger::kBill)
        addLine(QStringLiteral("Due"), CustomerLedger::dueDetail(row));

    QString note;
    // A bill without a bill_id fails this test and the next one too, so it gets no note, like the
    // opening row and returns. A payment gets its note with no check for a linked record.
    if (type == CustomerLedger::kBill && Lenient::isPresent(row.value(QStringLiteral("bill_id"))))
        note = QStringLiteral("Invoice details are linked to this ledger transaction.");
    else if (type == CustomerLedger::kPayment)
        note = QStringLiteral("Payment receipt details are linked to this ledger transaction.");
    if (!note.isEmpty()) {
        auto *noteLabel = new QLabel(note, this);
        noteLabel->setObjectName(QStringLiteral("details-note"));
        noteLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
        // Recorded without a label, unlike the form lines, and after all of them.
        m_lines.append(note);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The standard Close button has the reject role, so pressing it reaches the dialog through
    // rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The one place where the form and m_lines are both written, which keeps them in the same order. A
// line added to the form directly would be missing from m_lines. An entry reads like "Debit: -".
void CustomerLedgerDetailsDialog::addLine(const QString &label, const QString &value)
{
    auto *valueLabel = new QLabel(value, this);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_form->addRow(label, valueLabel);
    m_lines.append(label + QStringLiteral(": ") + value);
}

} // namespace erp

#include "moc_customer_ledger_details_dialog.cpp"
