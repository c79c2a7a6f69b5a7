/*
 * Builds the form for a single loan repayment and hands the typed values to the caller's save
 * function. The constructor reads the loan row for the outstanding principal, the planned EMI and
 * the offered types, fills in a proposal and only then connects the signals. Later edits to the
 * amounts or the date end in refresh(), which redraws the total and the date button from the
 * fields and m_date. save() takes a snapshot through payment(), checks the amounts and closes the
 * dialog only when the saving helper returns true.
 */
#include "pages/loan/loan_payment_dialog.h"

#include "models/loans/loan_emi_rules.h"
#include "pages/loan/loan_form_parts.h"
#include "utils/app_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// These texts are both what the combo box shows and what goes into Payment::paymentType, and the
// code recognises a type by comparing them. Rewording one therefore also changes the value the
// save function receives.
const QString kEmi = QStringLiteral("EMI PAYMENT");
const QString kPart = QStringLiteral("PART PAYMENT");
const QString kFull = QStringLiteral("FULL SETTLEMENT");

} // namespace

QStringList LoanPaymentDialog::offeredTypes(const QVariantMap &loan)
{
    QStringList types;
    // Either figure is enough: a loan with emi_amount 0 and tenure_months 12 still gets the EMI
    // type. It is added first, which makes it the combo box's initial choice.
    if (RowValue::real(loan, QStringLiteral("emi_amount")) > 0 ||
        RowValue::integer(loan, QStringLiteral("tenure_months")) > 0)
        types.append(kEmi);
    types.append(kPart);
    types.append(kFull);
    return types;
}

// The row is not kept, so an open dialog works with the outstanding principal as it was at
// opening. `now` becomes the initial payment date including its time of day.
LoanPaymentDialog::LoanPaymentDialog(const QVariantMap &loan, const QDateTime &now, Save save, QWidget *parent)
    : QDialog(parent), m_outstanding(RowValue::real(loan, QStringLiteral("outstanding_principal"))),
      m_save(std::move(save)), m_date(now)
{
    setObjectName(QStringLiteral("loan-payment-dialog"));
    setWindowTitle(QStringLiteral("Loan Payment • ") + RowValue::text(loan, QStringLiteral("loan_name")));
    QVBoxLayout *column = LoanFormParts::dialogForm(this, 520, 420);
    QWidget *form = column->parentWidget();

    QLabel *outstanding = LoanFormParts::boldLine(QStringLiteral("loan-payment-outstanding"), form);
    outstanding->setText(QStringLiteral("Outstanding Principal: ") + MoneyText::screen(m_outstanding));
    column->addWidget(outstanding);
    const double planned = RowValue::real(loan, QStringLiteral("emi_amount"));
    if (planned > 0) {
        auto *plan = new QLabel(QStringLiteral("Planned EMI: ") + MoneyText::screen(planned), form);
        plan->setObjectName(QStringLiteral("loan-payment-planned"));
        column->addWidget(plan);
    }
    m_type = new QComboBox(form);
    m_type->setObjectName(QStringLiteral("loan-payment-type"));
    m_type->addItems(offeredTypes(loan));
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Payment Type"), m_type));
    m_principal = LoanFormParts::amountField(QStringLiteral("loan-payment-principal"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Principal Amount"), m_principal));
    m_interest = LoanFormParts::amountField(QStringLiteral("loan-payment-interest"), form);
    m_interest->setText(QStringLiteral("0"));
    column->addWidget(
        LoanFormParts::captioned(QStringLiteral("Interest Amount"), m_interest,
                                 QStringLiteral("Auto calculated for EMI. Editable if lender amount differs.")));
    auto *totalBox = new QFrame(form);
    totalBox->setObjectName(QStringLiteral("loan-payment-total-box"));
    totalBox->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("loan-payment-total-box")));
    auto *totalLine = new QVBoxLayout(totalBox);
    m_total = LoanFormParts::boldLine(QStringLiteral("loan-payment-total"), totalBox);
    totalLine->addWidget(m_total);
    column->addWidget(totalBox);
    m_mode = new QComboBox(form);
    m_mode->setObjectName(QStringLiteral("loan-payment-mode"));
    m_mode->addItems(
        {QStringLiteral("Cash"), QStringLiteral("Bank"), QStringLiteral("UPI"), QStringLiteral("Digital")});
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Paid From"), m_mode));
    m_dateButton = LoanFormParts::dateButton(QStringLiteral("loan-payment-date"), form);
    connect(m_dateButton, &QPushButton::clicked, this, &LoanPaymentDialog::pickDate);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Payment Date"), m_dateButton));
    m_reference = new QLineEdit(form);
    m_reference->setObjectName(QStringLiteral("loan-payment-reference"));
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Reference Number"), m_reference));
    m_notes = LoanFormParts::notesField(QStringLiteral("loan-payment-notes"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Notes"), m_notes));
    column->addStretch(1);

    m_saveButton = LoanFormParts::dialogButtons(this, QStringLiteral("loan-payment"), QStringLiteral("SAVE PAYMENT"),
                                                QStringLiteral("payments"));
    connect(m_saveButton, &QPushButton::clicked, this, &LoanPaymentDialog::save);

    // The split is proposed once, when the dialog opens on an EMI.
    if (m_type->currentText() == kEmi) {
        const LoanEmiRules::Split split = LoanEmiRules::suggestEmiSplit(loan);
        m_principal->setText(MoneyText::fixed2(split.principal));
        m_interest->setText(MoneyText::fixed2(split.interest));
    }
    // Connected after the proposal is filled in, so the setText calls above trigger nothing and
    // the refresh() below draws the first total. typeChosen() need not run at opening, because the
    // first offered type is EMI or part payment, not the settlement that locks the principal.
    connect(m_principal, &QLineEdit::textChanged, this, &LoanPaymentDialog::refresh);
    connect(m_interest, &QLineEdit::textChanged, this, &LoanPaymentDialog::refresh);
    connect(m_type, &QComboBox::currentIndexChanged, this, &LoanPaymentDialog::typeChosen);
    refresh();
}

double LoanPaymentDialog::total() const
{
    return LoanFormParts::amountOf(m_principal) + LoanFormParts::amountOf(m_interest);
}

LoanPaymentDialog::Payment LoanPaymentDialog::payment() const
{
    // Filled by position, so the order must match the fields of Payment. Principal and interest
    // are both doubles, and swapping them would still compile.
    return {LoanFormParts::isoDateTime(m_date),
            m_type->currentText(),
            LoanFormParts::amountOf(m_principal),
            LoanFormParts::amountOf(m_interest),
            m_mode->currentText(),
            m_reference->text(),
            m_notes->toPlainText()};
}

void LoanPaymentDialog::setPaymentDate(const QDateTime &date)
{
    m_date = date;
    refresh();
}

// A settlement overwrites the principal but leaves the interest as typed: with 50000 outstanding
// and 400 interest the total becomes 50400. Choosing another type afterwards unlocks the field but
// keeps the amount; neither the earlier entry nor the EMI split comes back.
void LoanPaymentDialog::typeChosen()
{
    const bool full = m_type->currentText() == kFull;
    if (full)
        m_principal->setText(MoneyText::fixed2(m_outstanding));
    m_principal->setEnabled(!full);
    refresh();
}

void LoanPaymentDialog::refresh()
{
    m_total->setText(QStringLiteral("Total Payment: ") + MoneyText::screen(total()));
    m_dateButton->setText(AppDate::display(m_date.date()));
}

void LoanPaymentDialog::pickDate()
{
    // The dialog may be destroyed while the picker is open, so the guard is tested before any
    // member is touched.
    const QPointer<LoanPaymentDialog> self(this);
    const std::optional<QDate> picked = DatePickerDialog::pick(this, QStringLiteral("Payment Date"), m_date.date(),
                                                               QDate(2000, 1, 1), QDate(2100, 1, 1));
    // Without a picked date m_date stays as it was. A picked one is stored at midnight, so even
    // choosing the same day again drops the time that came from `now`.
    if (self && picked)
        setPaymentDate(QDateTime(*picked, QTime(0, 0)));
}

void LoanPaymentDialog::save()
{
    const Payment typed = payment();
    // Each amount is tested on its own, so -100 and 500 are refused although their sum is
    // positive, while 0 and 250 pass as an interest-only payment. The negated comparison also
    // refuses a sum that is not a number, which `<= 0` would let through.
    if (typed.principal < 0 || typed.interest < 0 || !(typed.principal + typed.interest > 0)) {
        SnackBar::showError(this, QStringLiteral("Enter a valid Principal / Interest amount."));
        return;
    }
    // The lambda borrows the local `typed`, so it has to run before this function returns and must
    // not be kept for later.
    if (LoanFormParts::saveFromDialog(this, m_saveButton, m_saving, [this, &typed] { m_save(typed); }))
        accept();
}

} // namespace erp

#include "moc_loan_payment_dialog.cpp"
