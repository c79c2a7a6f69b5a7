/*
 * Turns the values it is given into four lines of text, keeps them in m_lines and shows one label
 * for each, so lines() returns the same text the user sees. It looks nothing up and changes no
 * payment data. The remaining due must stay the last line, because the bold font goes to whichever
 * widget is last when the lines are done.
 */
#include "pages/customer/customer_payment_saved_dialog.h"

#include "models/customers/customer_ledger.h"
#include "utils/money_text.h"
#include "widgets/button_roles.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

CustomerPaymentSavedDialog::CustomerPaymentSavedDialog(const QString &receiptNumber, double amount, const QString &mode,
                                                       double remainingDue, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("payment-saved-dialog"));
    setWindowTitle(QStringLiteral("Payment Saved"));
    // Wide enough that a window manager's title bar shows the title whole.
    setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(
        MaterialIcons::label(QStringLiteral("check_circle"), ThemePalette::color(ThemeColor::Success), 28, {}, this));
    auto *title = new QLabel(QStringLiteral("Payment Saved"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    head->addWidget(title, 1);
    layout->addLayout(head);
    m_lines = {QStringLiteral("Receipt No: ") + receiptNumber, QStringLiteral("Received: ") + MoneyText::screen(amount),
               QStringLiteral("Payment Mode: ") + mode,
               QStringLiteral("Remaining Due: ") + MoneyText::screen(remainingDue)};
    for (const QString &line : m_lines) {
        auto *label = new QLabel(line, this);
        label->setObjectName(QStringLiteral("saved-line"));
        layout->addWidget(label);
    }
    // With the head row and four lines the layout has five items, so this takes index 4. It has to
    // run before the OK button is added, or the button would become bold instead.
    auto *last = layout->itemAt(layout->count() - 1)->widget();
    QFont bold = last->font();
    bold.setBold(true);
    last->setFont(bold);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ButtonRoles::set(ok, ButtonRole::Primary);
    ok->setObjectName(QStringLiteral("payment-saved-ok"));
    // Enter closes the dialog as well.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace erp

#include "moc_customer_payment_saved_dialog.cpp"
