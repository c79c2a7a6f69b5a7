/*
 * Asks for a branch's two opening amounts in a modal dialog and hands them back only when both can
 * be read as numbers. The static entry point creates the dialog, runs it and reads the fields once
 * it has been accepted. Saving goes through the same parsing as that final read, so an accepted
 * dialog has passed the check already. Nothing is stored here; the caller receives the amounts.
 */
#include "pages/accounts/opening_balance_dialog.h"

#include "pages/accounts/account_form_parts.h"
#include "utils/money_text.h"
#include "widgets/filled_button.h"
#include "widgets/money_field_validator.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

// Blank is 0; anything that is not a finite number is none.
std::optional<double> amountOf(const QLineEdit *field)
{
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<OpeningBalanceDialog::Values> OpeningBalanceDialog::ask(QWidget *parent, const QString &branch,
                                                                      double cash, double digital)
{
    // exec() runs its own event loop, in which the parent may be destroyed and take the dialog
    // with it. The QPointer then turns null, so the fields are not read, nothing is deleted twice
    // and the result is none.
    QPointer<OpeningBalanceDialog> dialog = new OpeningBalanceDialog(branch, cash, digital, parent);
    const bool saved = dialog->exec() == QDialog::Accepted;
    std::optional<Values> values;
    if (dialog) {
        if (saved)
            values = dialog->values();
        delete dialog;
    }
    return values;
}

OpeningBalanceDialog::OpeningBalanceDialog(const QString &branch, double cash, double digital, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("opening-balance-dialog"));
    setWindowTitle(QStringLiteral("Opening Balance • ") + branch);
    setFixedWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    m_cash = AccountFormParts::amountField(QStringLiteral("opening-cash"), this);
    // An unchanged field is parsed again on SAVE, so the prefilled text has to stay in a form that
    // amountOf can read.
    m_cash->setText(MoneyText::fixed2(cash));
    m_digital = AccountFormParts::amountField(QStringLiteral("opening-digital"), this);
    m_digital->setText(MoneyText::fixed2(digital));
    // Opening balances may be below zero.
    for (QLineEdit *field : {m_cash, m_digital})
        MoneyFieldValidator::apply(field, MoneyFieldValidator::Sign::MayBeNegative);
    layout->addWidget(AccountFormParts::captioned(QStringLiteral("Opening Cash"), m_cash));
    layout->addWidget(AccountFormParts::captioned(QStringLiteral("Opening Bank / UPI / Digital"), m_digital));
    m_error = AccountFormParts::errorLine(QStringLiteral("opening-error"), this);
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("opening-cancel"));
    auto *save = new QPushButton(QStringLiteral("SAVE"), this);
    save->setObjectName(QStringLiteral("opening-save"));
    // Makes Enter trigger SAVE.
    save->setDefault(true);
    FilledButton::apply(save, ThemeColor::Primary);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &OpeningBalanceDialog::save);
}

std::optional<OpeningBalanceDialog::Values> OpeningBalanceDialog::values() const
{
    const std::optional<double> cash = amountOf(m_cash);
    const std::optional<double> digital = amountOf(m_digital);
    // One unreadable field voids both amounts. An empty cash field with "-20" in the other gives 0
    // and -20, while "500" with "abc" gives none.
    if (!cash || !digital)
        return std::nullopt;
    return Values{*cash, *digital};
}

void OpeningBalanceDialog::save()
{
    // Returning without accept() keeps exec() running, so the entered text stays for correction.
    if (!values()) {
        AccountFormParts::showError(m_error, QStringLiteral("Enter valid opening balances."));
        return;
    }
    accept();
}

} // namespace erp

#include "moc_opening_balance_dialog.cpp"
