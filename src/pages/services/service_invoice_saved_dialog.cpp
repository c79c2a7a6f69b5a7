/*
 * Lays out a dialog that confirms a saved bill, with a heading, four text lines, a ledger note and
 * one button. The constructor builds it once from the values passed in, and nothing is refreshed
 * later. The gstInvoice flag switches both the title and the wording in front of the number. Only
 * the button is kept as a member; texts() gets the strings back from the label children, so no
 * second copy can drift from what is on screen.
 */
#include "pages/services/service_invoice_saved_dialog.h"

#include "models/sales/bill_figures.h"
#include "widgets/button_roles.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ServiceInvoiceSavedDialog::ServiceInvoiceSavedDialog(bool gstInvoice, const QString &billNumber, double total,
                                                     double received, double balance, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("service-invoice-saved"));
    const QString title = gstInvoice ? QStringLiteral("GST Invoice Saved") : QStringLiteral("Bill Saved");
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    heading->addWidget(MaterialIcons::label(QStringLiteral("check_circle"), ThemePalette::color(ThemeColor::Success),
                                            28, QString(), this));
    auto *titleLabel = new QLabel(title, this);
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);
    heading->addWidget(titleLabel, 1);
    layout->addLayout(heading);
    const QStringList lines = {
        (gstInvoice ? QStringLiteral("Invoice No: ") : QStringLiteral("Bill No: ")) + billNumber,
        QStringLiteral("Total: ") + BillFigures::shown(total),
        QStringLiteral("Received: ") + BillFigures::shown(received),
        QStringLiteral("Balance: ") + BillFigures::shown(balance),
    };
    for (const QString &line : lines)
        layout->addWidget(new QLabel(line, this));
    auto *linked = new QLabel(QStringLiteral("Invoice has been linked to the existing customer ledger."), this);
    linked->setStyleSheet(ThemePalette::textStyle(ThemeColor::Success));
    layout->addWidget(linked);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_view = new QPushButton(QStringLiteral("VIEW INVOICE"), this);
    ButtonRoles::set(m_view, ButtonRole::Primary);
    m_view->setObjectName(QStringLiteral("view-invoice"));
    // Accepting closes the dialog, so a caller that uses exec() learns of the click from the
    // Accepted result; Escape ends it as Rejected.
    connect(m_view, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(m_view);
    layout->addLayout(actions);
}

QStringList ServiceInvoiceSavedDialog::texts() const
{
    QStringList shown;
    for (const QLabel *label : findChildren<QLabel *>()) {
        // A label that shows a pixmap has empty text and is left out, so the result holds readable
        // strings only.
        if (!label->text().isEmpty())
            shown.append(label->text());
    }
    return shown;
}

} // namespace erp

#include "moc_service_invoice_saved_dialog.cpp"
