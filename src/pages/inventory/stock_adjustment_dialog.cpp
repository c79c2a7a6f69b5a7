/*
 * Takes a signed change to a product's stock with a reason and optional notes, and hands it to the
 * store. Each edit runs refresh(), which previews the resulting stock, shows or hides the
 * negative-stock warning and sets the Save button through canSave(). save() asks canSave() again,
 * so the button and the action follow one rule. The preview is based on the copy of the product
 * taken when the dialog was opened.
 */
#include "pages/inventory/stock_adjustment_dialog.h"

#include "database/products/product_store.h"
#include "models/products/stock_adjustment_input.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

StockAdjustmentDialog::StockAdjustmentDialog(Database &database, Product product, QWidget *parent)
    : QDialog(parent), m_database(database), m_product(std::move(product))
{
    setObjectName(QStringLiteral("stock-adjustment-dialog"));
    auto *layout = new QVBoxLayout(this);
    InventoryDialogParts::addHeading(this, layout, QStringLiteral("tune"), QStringLiteral("Stock Adjustment"));

    auto *name = new QLabel(m_product.name, this);
    name->setWordWrap(true);
    ThemePalette::applyFont(name, ThemeFont::CardHeading, true);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("Current Stock: ") + QString::number(m_product.stock), this));

    auto *form = new QFormLayout;
    m_quantity = new QLineEdit(QStringLiteral("1"), this);
    m_quantity->setObjectName(QStringLiteral("adjust-quantity"));
    m_quantity->setPlaceholderText(QStringLiteral("Example: +5 or -2"));
    new DefaultNumberFocus(m_quantity, 1);
    form->addRow(QStringLiteral("Adjustment Quantity *"), m_quantity);
    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("adjust-reason"));
    m_reason->addItems(StockAdjustmentInput::reasons());
    // The default must be one of the listed reasons: a combo box that isn't editable ignores a
    // text it can't find and would stay on its first entry.
    m_reason->setCurrentText(StockAdjustmentInput::kDefaultReason);
    form->addRow(QStringLiteral("Reason *"), m_reason);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("adjust-notes"));
    m_notes->setPlaceholderText(QStringLiteral("Optional"));
    // Tab moves on to the next field instead of inserting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for about three lines: a line spacing of 16 pixels gives 16 * 3 + 14 = 62.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
    form->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(form);

    m_newStock = new QLabel(this);
    m_newStock->setObjectName(QStringLiteral("new-stock-line"));
    ThemePalette::applyFont(m_newStock, ThemeFont::CardHeading, true);
    layout->addWidget(m_newStock);
    m_negative = new QLabel(QStringLiteral("Stock cannot become negative."), this);
    m_negative->setObjectName(QStringLiteral("negative-stock-warning"));
    m_negative->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    layout->addWidget(m_negative);

    const InventoryDialogParts::Actions actions =
        InventoryDialogParts::addActions(this, layout, QStringLiteral("Cancel"), "cancel-adjustment",
                                         QStringLiteral("Save Adjustment"), "save-adjustment", QStringLiteral("save"));
    m_cancel = actions.cancel;
    m_save = actions.save;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Connected after the preview, warning and Save button exist, since refresh() touches all
    // three; the call at the end of the constructor fills them for the starting quantity of 1.
    connect(m_quantity, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_reason, &QComboBox::currentTextChanged, this, [this] { refresh(); });
    setMaximumWidth(500);
    setMinimumWidth(420);
    refresh();
}

QString StockAdjustmentDialog::newStockLine() const
{
    return m_newStock->text();
}

bool StockAdjustmentDialog::canSave() const
{
    // False for the whole time a save runs, whatever the quantity. The rule gets the current stock
    // as well as the change, as the same change can suit one stock and not another.
    return !m_saving &&
           StockAdjustmentInput::canSave(m_product.stock, StockAdjustmentInput::quantity(m_quantity->text()));
}

void StockAdjustmentDialog::refresh()
{
    // The quantity is a change, not a new total. With a stock of 5, -2 gives 3 in the success
    // colour, while -7 gives -2 in the error colour together with the warning. An outcome of
    // exactly 0 counts as fine.
    const qint64 after = m_product.stock + StockAdjustmentInput::quantity(m_quantity->text());
    m_newStock->setText(QStringLiteral("New Stock: ") + QString::number(after));
    const QString colour = ThemePalette::css(after >= 0 ? ThemeColor::Success : ThemeColor::Error);
    m_newStock->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 8px; "
                                             "padding: 8px; }")
                                  .arg(colour));
    m_negative->setVisible(after < 0);
    m_save->setEnabled(canSave());
}

void StockAdjustmentDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_reason->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Adjustment"));
    // Needs m_saving to be set already: canSave() reads it, and that is how Save is disabled
    // during a save and enabled again after a failure.
    refresh();
}

void StockAdjustmentDialog::save()
{
    // A product without an id has no stored record to adjust, so nothing happens; the check also
    // guards the dereference below.
    if (!canSave() || !m_product.id)
        return;
    setSaving(true);
    try {
        // Sends the signed change rather than the previewed total, with blanks around the notes
        // removed.
        ProductStore(m_database)
            .adjustProductStock(*m_product.id, StockAdjustmentInput::quantity(m_quantity->text()),
                                m_reason->currentText(), m_notes->toPlainText().trimmed());
    } catch (const std::exception &error) {
        // Must come before the message, so that Cancel and the reason work again when it is
        // closed; the entries are kept for another try. On success the saving state stays set, as
        // the dialog closes.
        setSaving(false);
        ScreenFailure::show(this, QStringLiteral("Error adjusting stock: "), error);
        return;
    }
    accept();
}

} // namespace erp

#include "moc_stock_adjustment_dialog.cpp"
