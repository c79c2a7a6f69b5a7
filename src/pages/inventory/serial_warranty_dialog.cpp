/*
 * Edits the warranty months of one serial record and writes them through the store. The
 * constructor takes the id, purchase date and stored months from the record, and refresh() then
 * runs on each change of the text to choose the hint and enable or disable Save. save() checks the
 * same rule again, marks the dialog as saving through setSaving(), and accepts once the store call
 * returns; an exception puts the buttons back and leaves the dialog open.
 */
#include "pages/inventory/serial_warranty_dialog.h"

#include "database/products/product_store.h"
#include "models/products/product_serial_rules.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "utils/iso_date.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

SerialWarrantyDialog::SerialWarrantyDialog(Database &database, QVariantMap record, QWidget *parent)
    : QDialog(parent), m_database(database), m_record(std::move(record))
{
    setObjectName(QStringLiteral("serial-warranty-dialog"));
    m_serialId = ProductSerialRules::wholeNumber(ProductSerialRules::text(m_record, QStringLiteral("id")));
    const QString purchase = ProductSerialRules::text(m_record, QStringLiteral("purchase_date"));
    // Holds no value when the text can't be read as a date; refresh() and save() test for that
    // rather than for the text.
    m_purchaseDate = ProductSerialRules::parseWarrantyDate(purchase);
    const int stored =
        ProductSerialRules::wholeNumber(ProductSerialRules::text(m_record, QStringLiteral("warranty_months")));

    auto *layout = new QVBoxLayout(this);
    InventoryDialogParts::addHeading(this, layout, QStringLiteral("shield"), QStringLiteral("Set Serial Warranty"));
    const QString serial = ProductSerialRules::text(m_record, QStringLiteral("serial_number"));
    auto *serialLine = new QLabel(QStringLiteral("Serial: ") + (serial.isEmpty() ? QStringLiteral("—") : serial), this);
    ThemePalette::applyFont(serialLine, ThemeFont::CardHeading, true);
    layout->addWidget(serialLine);
    layout->addWidget(
        new QLabel(QStringLiteral("Purchase Date: ") + ProductSerialRules::formatDisplayDate(purchase), this));
    layout->addWidget(new QLabel(QStringLiteral("Warranty Period (Months)"), this));
    // A stored 0 shows as an empty field, in line with the hint that blank or 0 removes the
    // warranty.
    m_months = new QLineEdit(stored == 0 ? QString() : QString::number(stored), this);
    m_months->setObjectName(QStringLiteral("warranty-months"));
    m_months->setPlaceholderText(QStringLiteral("Example: 6, 12, 24"));
    layout->addWidget(m_months);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("warranty-hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);

    const InventoryDialogParts::Actions actions =
        InventoryDialogParts::addActions(this, layout, QStringLiteral("Cancel"), "warranty-cancel",
                                         QStringLiteral("Save Warranty"), "warranty-save", QStringLiteral("save"));
    m_cancel = actions.cancel;
    m_save = actions.save;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_months, &QLineEdit::textChanged, this, [this] { refresh(); });
    setMinimumWidth(460);
    // Sets the first hint and the Save state, as the text given to the field's constructor came
    // before the connection.
    refresh();
}

int SerialWarrantyDialog::months() const
{
    return ProductSerialRules::wholeNumber(m_months->text());
}

QString SerialWarrantyDialog::hintText() const
{
    // Asks whether the hint would show within this dialog, so the answer holds even before the
    // dialog itself is shown.
    return m_hint->isVisibleTo(this) ? m_hint->text() : QString();
}

void SerialWarrantyDialog::refresh()
{
    const int value = months();
    m_hintError = false;
    QString hint;
    // With 12 months, a missing purchase date gives the error and a known one gives the start
    // hint. With 0 the removal hint appears whether or not there is a date. A negative number fits
    // no branch, so the hint is empty and hidden.
    if (!m_purchaseDate && value > 0) {
        hint = QStringLiteral("Purchase date is missing. Add a valid purchase date before setting warranty.");
        m_hintError = true;
    } else if (m_purchaseDate && value >= 1) {
        hint = QStringLiteral("Warranty will start from the purchase date.");
    } else if (value == 0) {
        hint = QStringLiteral("Leave blank or enter 0 to remove the warranty.");
    }
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    m_hint->setStyleSheet(ThemePalette::textStyle(m_hintError ? ThemeColor::Error : ThemeColor::TextMuted));
    // The hint doesn't decide this: canSaveWarranty() does, and a save in progress overrides it.
    m_save->setEnabled(!m_saving && ProductSerialRules::canSaveWarranty(value, m_purchaseDate.has_value()));
}

void SerialWarrantyDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Warranty"));
    // Runs after m_saving is set, because refresh() reads the flag to enable or disable Save.
    refresh();
}

void SerialWarrantyDialog::save()
{
    // Repeated here because save() is public and can be called without the button, whose enabled
    // state would otherwise be the sole guard.
    if (m_saving || !ProductSerialRules::canSaveWarranty(months(), m_purchaseDate.has_value()))
        return;
    setSaving(true);
    try {
        // The purchase date-time as stored (the store reads its ISO form).
        const std::optional<QDateTime> purchase =
            IsoDate::parseDateTime(ProductSerialRules::text(m_record, QStringLiteral("purchase_date")));
        // m_purchaseDate holds just the day, so the text is parsed again to keep its time of day.
        // If that parse yields nothing, an empty start is passed.
        const QString start = purchase ? purchase->toString(Qt::ISODateWithMs) : QString();
        ProductStore(m_database).updateSerialWarranty(m_serialId, months(), start);
    } catch (const std::exception &error) {
        // Ends the saving state before the failure is shown, so the user returns to working
        // buttons with the typed months still in place.
        setSaving(false);
        ScreenFailure::show(this, QStringLiteral("Error saving warranty: "), error);
        return;
    }
    accept();
}

} // namespace erp

#include "moc_serial_warranty_dialog.cpp"
