/*
 * Asks for four bill amounts and a note in a modal dialog and hands them back as one optional
 * Values. ask() builds the dialog, runs it and reads the fields after it closes. The SAVE button
 * goes through save(), which accepts only when values() can read every amount, so values() is the
 * one place where input is checked. Nothing is stored here; the caller decides what to do with the
 * result.
 */
#include "pages/accounts/monthly_bills_dialog.h"

#include "pages/accounts/account_form_parts.h"
#include "utils/money_text.h"
#include "widgets/filled_button.h"
#include "widgets/theme_palette.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

// A field that does not read as a number counts as -1, so it is refused
// with the negative ones.
double amountOf(const QLineEdit *field)
{
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    return ok ? value : -1.0;
}

} // namespace

std::optional<MonthlyBillsDialog::Values> MonthlyBillsDialog::ask(QWidget *parent, const QString &monthLabel,
                                                                  const QString &branch, const Values &current)
{
    // exec() runs its own event loop, in which the parent may be destroyed and take the dialog
    // with it. The QPointer then turns null, so the fields are not read and the dialog is not
    // deleted a second time; the caller gets no values.
    QPointer<MonthlyBillsDialog> dialog = new MonthlyBillsDialog(monthLabel, branch, current, parent);
    const bool saved = dialog->exec() == QDialog::Accepted;
    std::optional<Values> values;
    if (dialog) {
        if (saved)
            values = dialog->values();
        delete dialog;
    }
    return values;
}

MonthlyBillsDialog::MonthlyBillsDialog(const QString &monthLabel, const QString &branch, const Values &current,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("monthly-bills-dialog"));
    setWindowTitle(QStringLiteral("Monthly Bills • ") + monthLabel);
    setFixedWidth(ThemePalette::kNarrowDialogWidth);
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *branchName = new QLabel(branch, body);
    branchName->setObjectName(QStringLiteral("monthly-bills-branch"));
    QFont bold = branchName->font();
    bold.setBold(true);
    branchName->setFont(bold);
    layout->addWidget(branchName);
    const auto field = [&](const char *name, const char *caption, double amount) {
        QLineEdit *edit = AccountFormParts::amountField(QString::fromLatin1(name), body);
        edit->setText(MoneyText::fixed2(amount));
        layout->addWidget(AccountFormParts::captioned(QString::fromLatin1(caption), edit));
        return edit;
    };
    m_rent = field("monthly-bills-rent", "Rent", current.rent);
    m_eb = field("monthly-bills-eb", "EB Bill", current.ebBill);
    m_mobile = field("monthly-bills-mobile", "Mobile Bill", current.mobileBill);
    m_internet = field("monthly-bills-internet", "Internet Bill", current.internetBill);
    m_notes = new QPlainTextEdit(current.notes, body);
    m_notes->setObjectName(QStringLiteral("monthly-bills-notes"));
    // Tab moves on to the next control instead of typing a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 3 + ThemePalette::kSpaceWide);
    layout->addWidget(AccountFormParts::captioned(QStringLiteral("Notes"), m_notes));
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // The error line belongs to the dialog and not to the scrolled body, so it stays in view
    // however far the fields are scrolled.
    m_error = AccountFormParts::errorLine(QStringLiteral("monthly-bills-error"), this);
    outer->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("monthly-bills-cancel"));
    auto *save = new QPushButton(QStringLiteral("SAVE"), this);
    save->setObjectName(QStringLiteral("monthly-bills-save"));
    FilledButton::apply(save, ThemeColor::Primary);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &MonthlyBillsDialog::save);
}

std::optional<MonthlyBillsDialog::Values> MonthlyBillsDialog::values() const
{
    const Values values{amountOf(m_rent), amountOf(m_eb), amountOf(m_mobile), amountOf(m_internet),
                        m_notes->toPlainText()};
    for (const double amount : {values.rent, values.ebBill, values.mobileBill, values.internetBill}) {
        if (!std::isfinite(amount) || amount < 0)
            return std::nullopt;
    }
    return values;
}

void MonthlyBillsDialog::save()
{
    // The dialog closes with Accepted only from here. After a refusal the typed text stays in the
    // fields and SAVE can be pressed again.
    if (!values()) {
        AccountFormParts::showError(m_error, QStringLiteral("Enter valid non-negative amounts."));
        return;
    }
    accept();
}

} // namespace erp

#include "moc_monthly_bills_dialog.cpp"
