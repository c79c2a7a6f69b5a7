/*
 * Shows what is recorded about one serial number, in titled sections, with a button that opens the
 * warranty dialog. The constructor reads the columns from m_record by name and fills the labels
 * once. Each value label carries its caption as a property, and lines() uses that to give the
 * sections back as text. setWarranty() passes the same record and database on to
 * SerialWarrantyDialog.
 */
#include "pages/inventory/serial_history_dialog.h"

#include "models/products/product_serial_rules.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "pages/inventory/serial_warranty_dialog.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

// record is moved into m_record, so the body must read m_record and not the parameter. The
// database is held by reference and must outlive the dialog. today is used only while the sections
// are built.
SerialHistoryDialog::SerialHistoryDialog(Database &database, QVariantMap record, QDate today, QWidget *parent)
    : QDialog(parent), m_database(database), m_record(std::move(record))
{
    setObjectName(QStringLiteral("serial-history-dialog"));
    const auto text = [this](const char *column) { return ProductSerialRules::text(m_record, QLatin1String(column)); };
    auto *layout = new QVBoxLayout(this);
    InventoryDialogParts::addHeading(this, layout, QStringLiteral("history"),
                                     QStringLiteral("Serial Movement / History"));

    auto *scroll = new QScrollArea(this);
    // Lets the body take the width of the scroll area, so the sections grow with the dialog.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    const QString serial = text("serial_number");
    // A missing serial still gets its line, with a dash, while a missing barcode below gets no
    // line at all.
    auto *serialLine = new QLabel(QStringLiteral("Serial: ") + (serial.isEmpty() ? QStringLiteral("—") : serial), body);
    ThemePalette::applyFont(serialLine, ThemeFont::CardHeading, true);
    column->addWidget(serialLine);
    if (!text("barcode").isEmpty())
        column->addWidget(new QLabel(QStringLiteral("Barcode: ") + text("barcode"), body));

    // Adds a heading and a grid of caption and value pairs to the scrolled column. It captures
    // local variables by reference, so it must not be kept beyond the constructor.
    const auto section = [&](const QString &name, const QList<std::pair<QString, QString>> &rows) {
        auto *heading2 = new QLabel(name, body);
        heading2->setStyleSheet(ThemePalette::textStyle(ThemeColor::Primary) + QStringLiteral(" font-weight: bold;"));
        column->addSpacing(ThemePalette::kSpaceSmall);
        column->addWidget(heading2);
        auto *grid = new QGridLayout;
        int r = 0;
        for (const auto &[label, value] : rows) {
            auto *key = new QLabel(label, body);
            key->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
            auto *shown = new QLabel(value.isEmpty() ? QStringLiteral("—") : value, body);
            shown->setObjectName(QStringLiteral("history-value"));
            // Keeps the caption with its value, so lines() need not work out which two labels
            // share a grid row.
            shown->setProperty("historyLabel", label);
            grid->addWidget(key, r, 0);
            grid->addWidget(shown, r, 1);
            ++r;
        }
        // Spare width goes to the values, and the captions stay narrow.
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
    };
    section(QStringLiteral("PURCHASE"),
            {{QStringLiteral("Purchase Bill"), text("purchase_number")},
             {QStringLiteral("Purchase Date"), ProductSerialRules::formatDisplayDate(text("purchase_date"))}});
    section(QStringLiteral("CURRENT STATUS"), {{QStringLiteral("Status"), text("status")}});
    section(QStringLiteral("SALE / OWNERSHIP"), {{QStringLiteral("Sale Bill"), text("sale_bill_number")},
                                                 {QStringLiteral("Customer"), text("customer_name")}});
    section(QStringLiteral("SERVICE"), {{QStringLiteral("Service Job Card"), text("service_job_card_number")}});
    // Status and end date come from ProductSerialRules, and the status is judged against the today
    // passed in, not against the clock.
    section(QStringLiteral("WARRANTY"),
            {{QStringLiteral("Warranty"), ProductSerialRules::warrantyStatus(m_record, today)},
             {QStringLiteral("Warranty End"), ProductSerialRules::warrantyEndDisplay(m_record)}});
    auto *setWarrantyButton = new QPushButton(QStringLiteral("Set / Edit Warranty"), body);
    setWarrantyButton->setObjectName(QStringLiteral("set-warranty"));
    setWarrantyButton->setAutoDefault(false);
    connect(setWarrantyButton, &QPushButton::clicked, this, [this] { setWarranty(); });
    column->addSpacing(ThemePalette::kSpaceSmall);
    column->addWidget(setWarrantyButton, 0, Qt::AlignLeft);
    column->addStretch();
    // Comes after the body has its layout, as QScrollArea requires: a layout added later would
    // leave the body invisible. The scroll area owns the body from here on.
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("history-close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Placed in the outer layout, so the button stays visible while the sections scroll.
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(620, 560);
}

QStringList SerialHistoryDialog::lines() const
{
    QStringList texts;
    // Only section values carry this object name, so the serial and barcode lines at the top are
    // not included. A record without a customer gives "Customer: —".
    for (const QLabel *value : findChildren<QLabel *>(QStringLiteral("history-value")))
        texts << value->property("historyLabel").toString() + QStringLiteral(": ") + value->text();
    return texts;
}

void SerialHistoryDialog::setWarranty()
{
    // Needs a record id of at least 1; with an id of 0 the button does nothing.
    if (ProductSerialRules::wholeNumber(ProductSerialRules::text(m_record, QStringLiteral("id"))) < 1)
        return;
    // Lives on the stack: exec() blocks until the user closes it, and it is destroyed on return,
    // before its parent.
    SerialWarrantyDialog dialog(m_database, m_record, this);
    dialog.exec();
}

} // namespace erp

#include "moc_serial_history_dialog.cpp"
