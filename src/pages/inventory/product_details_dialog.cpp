/*
 * Shows a product as text lines above a grid of action buttons, and reports which button was
 * pressed. The product is read only while the constructor runs. A button stores its action in
 * m_chosen and then accepts, so the caller runs the dialog and afterwards asks chosen(). Closing
 * it with Escape leaves m_chosen at its initial Close.
 */
#include "pages/inventory/product_details_dialog.h"

#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"
#include "models/sales/bill_figures.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ProductDetailsDialog::ProductDetailsDialog(const Product &product, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("product-details-dialog"));
    setWindowTitle(product.name);
    // Decides both the colour of the stock line and whether the warning line exists.
    const bool low = InventoryStockRules::lowStock(product.stock, product.minimumStock);
    const bool hasBarcode = !product.barcode.trimmed().isEmpty();

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(product.name, this);
    title->setWordWrap(true);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);

    // Adds one line and returns its label so that the caller can style it. The shared object name
    // is what lines() searches for, so a label made any other way won't be listed there.
    const auto line = [&](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("detail-line"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        return label;
    };
    line(QStringLiteral("Category: ") + product.category);
    line(QStringLiteral("SKU: ") + product.sku);
    line(QStringLiteral("Barcode: ") + (hasBarcode ? product.barcode : QStringLiteral("—")));
    line(QStringLiteral("HSN Code: ") + product.hsnCode);
    line(QStringLiteral("GST: ") + QString::number(product.gstPercentage, 'f', 2) + QLatin1Char('%'));
    line(QStringLiteral("Purchase Price: ") + BillFigures::shown(product.purchasePrice));
    line(QStringLiteral("Sale Price: ") + BillFigures::shown(product.salePrice));
    QLabel *stock = line(QStringLiteral("Stock: ") + QString::number(product.stock));
    stock->setStyleSheet(ThemePalette::textStyle(low ? ThemeColor::Error : ThemeColor::Success) +
                         QStringLiteral(" font-weight: bold;"));
    line(QStringLiteral("Minimum Stock: ") + QString::number(product.minimumStock));
    line(QStringLiteral("Supplier: ") + product.supplier);
    if (low) {
        QLabel *warning = line(QStringLiteral("⚠ LOW STOCK"));
        warning->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error) + QStringLiteral(" font-weight: bold;"));
    }
    layout->addSpacing(ThemePalette::kSpaceMedium);

    struct ButtonSpec {
        QString text;
        Action action;
        const char *name;
    };
    // The order here is the order in the grid, filled from left to right and then downwards.
    const ButtonSpec specs[] = {
        {QStringLiteral("Unit: ") + product.unit, Action::Unit, "details-unit"},
        {QStringLiteral("Edit Name"), Action::Rename, "details-rename"},
        {QStringLiteral("Merge Product"), Action::Merge, "details-merge"},
        {QStringLiteral("Close"), Action::Close, "details-close"},
        {hasBarcode ? QStringLiteral("Change Barcode") : QStringLiteral("Link Barcode"), Action::Barcode,
         "details-barcode"},
        {QStringLiteral("Serial / Barcode"), Action::Serials, "details-serials"},
        {QStringLiteral("Stock Adjustment"), Action::Adjust, "detailsAdjust"},
        {QStringLiteral("Serial Reconciliation"), Action::Reconcile, "details-reconcile"},
    };
    auto *grid = new QGridLayout;
    int index = 0;
    for (const ButtonSpec &spec : specs) {
        auto *button = new QPushButton(spec.text, this);
        button->setObjectName(QLatin1String(spec.name));
        // Keeps Enter from pressing a button the user did not pick.
        button->setAutoDefault(false);
        // The action is copied into the lambda because spec refers to a local array that is gone
        // once the constructor returns. "Close" takes this path too, so the dialog's result is
        // Accepted for it as well; chosen() tells the actions apart.
        connect(button, &QPushButton::clicked, this, [this, action = spec.action] {
            m_chosen = action;
            accept();
        });
        // Four buttons to a row: index 5, "Serial / Barcode", lands in row 1, column 1.
        grid->addWidget(button, index / 4, index % 4);
        ++index;
    }
    layout->addLayout(grid);
    setMinimumWidth(ThemePalette::kNoticeMaxWidth);
}

QStringList ProductDetailsDialog::lines() const
{
    QStringList texts;
    // The labels were created from top to bottom and findChildren returns them in that order. The
    // title has no such object name and is left out, while the low stock warning is included when
    // present.
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("detail-line")))
        texts << label->text();
    return texts;
}

} // namespace erp

#include "moc_product_details_dialog.cpp"
