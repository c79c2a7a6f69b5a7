/*
 * Builds a modal form that takes one payment amount and mode for a bill and hands them to a
 * callback supplied by the caller. The constructor lays out the bill's figures, the inputs and the
 * two buttons. On save, the amount is parsed and checked against the balance, the saving flag goes
 * up and the callback runs. If the callback returns, the dialog closes as accepted; if it throws,
 * the form is unlocked and the error is shown. The dialog writes nothing to a database itself.
 */
#include "pages/billing/add_payment_dialog.h"

#include "models/sales/bill_figures.h"
#include "utils/money.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace erp {

AddPaymentDialog::AddPaymentDialog(const QString &billNumber, double total, double received, double balance, Save save,
                                   QWidget *parent)
    : QDialog(parent), m_balance(balance), m_saveCall(std::move(save))
{
    setObjectName(QStringLiteral("add-payment-dialog"));
    setWindowTitle(QStringLiteral("Add Payment"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Add Payment"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    // The label text carries markup for the bold number, so the bill number is escaped; a "<" in
    // it would otherwise be read as the start of a tag.
    auto *bill = new QLabel(QStringLiteral("Bill: <b>%1</b>").arg(billNumber.toHtmlEscaped()), this);
    layout->addWidget(bill);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("payment-figures"));
    box->setStyleSheet(
        ThemePalette::cardStyle(QStringLiteral("payment-figures"), ThemeColor::InfoTint, ThemeColor::InfoBorder));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(new QLabel(QStringLiteral("Bill Total: ") + BillFigures::shown(total), box));
    boxLayout->addWidget(new QLabel(QStringLiteral("Already Received: ") + BillFigures::shown(received), box));
    auto *current = new QLabel(QStringLiteral("Current Balance: ") + BillFigures::shown(balance), box);
    current->setStyleSheet(ThemePalette::textStyle(ThemeColor::Danger) + QStringLiteral("font-weight: bold;"));
    boxLayout->addWidget(current);
    layout->addWidget(box);

    auto *form = new QFormLayout;
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("payment-amount"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_amount);
    new DefaultNumberFocus(m_amount, 0, true);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("₹ "), this));
    amountRow->addWidget(m_amount, 1);
    form->addRow(QStringLiteral("Payment Amount"), amountRow);
    m_mode = new QComboBox(this);
    m_mode->addItems({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")});
    form->addRow(QStringLiteral("Payment Mode"), m_mode);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("SAVE PAYMENT"), this);
    m_save->setObjectName(QStringLiteral("save-payment"));
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    // Calls done() directly, because reject() is overridden to do nothing and would leave the
    // dialog open.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            done(QDialog::Rejected);
    });
    connect(m_save, &QPushButton::clicked, this, [this] { trySave(); });
}

void AddPaymentDialog::reject()
{
    // Escape and the close box do nothing: the buttons decide.
}

// trySave turns this on before the callback and off again only when the callback throws. After a
// success it stays on, since the dialog closes next.
void AddPaymentDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_mode->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE PAYMENT"));
}

void AddPaymentDialog::trySave()
{
    if (m_saving)
        return;
    bool parsed = false;
    double amount = m_amount->text().trimmed().toDouble(&parsed);
    if (!parsed || !std::isfinite(amount))
        amount = 0.0;
    if (amount <= 0.0) {
        SnackBar::showMessage(this, QStringLiteral("Enter a valid payment amount."), 4000);
        return;
    }
    // Compared in whole paise to avoid rounding noise in doubles. With a balance of 100.00 the
    // limit is 10001 paise: 100.01 passes and 100.02 is refused.
    if (Money::toPaise(amount) > Money::toPaise(m_balance) + 1) {
        SnackBar::showMessage(this, QStringLiteral("Maximum payment is ") + BillFigures::shown(m_balance) +
                                        QStringLiteral("."));
        return;
    }
    setSaving(true);
    // The callback is the caller's code and may run for a while; if this dialog is deleted
    // meanwhile, the pointer turns null and no member is touched afterwards.
    QPointer<AddPaymentDialog> self = this;
    try {
        m_saveCall(m_mode->currentText(), amount);
    } catch (const std::exception &error) {
        if (!self)
            return;
        setSaving(false);
        ScreenFailure::show(this, QStringLiteral("Payment error: "), error);
        return;
    }
    if (self)
        done(QDialog::Accepted);
}

} // namespace erp

#include "moc_add_payment_dialog.cpp"
