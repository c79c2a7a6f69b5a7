/*
 * Builds the barcode dialog for one product and keeps its answer in m_typed. The constructor does
 * all the wiring, and the buttons that answer write m_typed before they call accept(), so the
 * caller can read typed() as soon as the dialog has closed. An unset m_typed means no answer was
 * given, while a set but empty one asks for the barcode to be removed.
 */
#include "pages/inventory/product_barcode_dialog.h"

#include "models/products/product.h"
#include "models/products/product_entry_rules.h"
#include "widgets/button_roles.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ProductBarcodeDialog::ProductBarcodeDialog(const Product &product, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("product-barcode-dialog"));
    // A barcode of spaces alone counts as none: the title then says "Link" and there is no CLEAR
    // button.
    const bool hasBarcode = !product.barcode.trimmed().isEmpty();
    const QString titleText =
        hasBarcode ? QStringLiteral("Change Product Barcode") : QStringLiteral("Link Product Barcode");
    setWindowTitle(titleText);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(titleText, this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Barcode"), this));
    m_field = new QLineEdit(product.barcode, this);
    m_field->setObjectName(QStringLiteral("barcode-field"));
    m_field->setPlaceholderText(QStringLiteral("Scan or enter product barcode"));
    m_field->addAction(
        MaterialIcons::icon(QStringLiteral("qr_code_scanner"), ThemePalette::color(ThemeColor::TextMuted)),
        QLineEdit::LeadingPosition);
    layout->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("barcode-cancel"));
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (hasBarcode) {
        auto *clear = new QPushButton(QStringLiteral("CLEAR"), this);
        clear->setObjectName(QStringLiteral("barcode-clear"));
        buttons->addWidget(clear);
        // Assigning an empty QString still sets the optional, which is how this answer differs
        // from CANCEL.
        connect(clear, &QPushButton::clicked, this, [this] {
            m_typed = QString();
            accept();
        });
    }
    auto *save = new QPushButton(QStringLiteral("SAVE"), this);
    ButtonRoles::set(save, ButtonRole::Primary);
    save->setObjectName(QStringLiteral("barcode-save"));
    save->setIcon(MaterialIcons::icon(QStringLiteral("save"), ThemePalette::color(ThemeColor::Primary)));
    buttons->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this] {
        m_typed = ProductEntryRules::normalizeBarcode(m_field->text());
        accept();
    });
    // A scanner ends with Enter: that saves.
    connect(m_field, &QLineEdit::returnPressed, save, &QPushButton::click);
    // QDialog clicks its default button on Enter, and push buttons in a dialog are candidates for
    // that role by default. Without this loop, the Enter that saves could also press another
    // button, such as CANCEL. It has to run after the last button is created, because findChildren
    // sees only existing children.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    layout->addLayout(buttons);
    setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    m_field->setFocus();
}

} // namespace erp

#include "moc_product_barcode_dialog.cpp"
