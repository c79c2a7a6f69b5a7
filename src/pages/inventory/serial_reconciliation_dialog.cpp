/*
 * Compares a product's listed stock with its serial records and shows the figures and the verdict.
 * Everything is worked out once in the constructor from the product and the serials passed in, and
 * neither is kept afterwards, so the dialog doesn't follow later changes. The caller learns from
 * the result code of the dialog whether the user closed it or asked for the serial list.
 */
#include "pages/inventory/serial_reconciliation_dialog.h"

#include "models/products/product.h"
#include "models/products/product_serial_rules.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

SerialReconciliationDialog::SerialReconciliationDialog(const Product &product, const Rows &serials, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serial-reconciliation-dialog"));
    const QString titleText = QStringLiteral("Serial Stock Reconciliation — ") + product.name;
    // The state, the figures and the result sentence all come from this one count, so they can't
    // disagree with each other.
    const ProductSerialRules::Counts counts = ProductSerialRules::count(serials);
    const ProductSerialRules::Reconciliation state = ProductSerialRules::reconcile(product.stock, counts);

    auto *layout = new QVBoxLayout(this);
    InventoryDialogParts::addHeading(this, layout, QStringLiteral("checklist"), titleText);

    auto *grid = new QGridLayout;
    // The stock and the counts share qint64 so that one loop can lay them out; the array order is
    // the order on screen.
    const std::pair<QString, qint64> rows[] = {
        {QStringLiteral("Product / Item Stock"), product.stock}, {QStringLiteral("Total Serial Records"), counts.total},
        {QStringLiteral("Available Serials"), counts.available}, {QStringLiteral("Sold Serials"), counts.sold},
        {QStringLiteral("Service Serials"), counts.service},
    };
    int r = 0;
    for (const auto &[label, value] : rows) {
        grid->addWidget(new QLabel(label, this), r, 0);
        auto *figure = new QLabel(QString::number(value), this);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ThemePalette::applyFont(figure, ThemeFont::CardHeading, true);
        grid->addWidget(figure, r, 1);
        ++r;
    }
    layout->addLayout(grid);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    // Starts from the neutral look, which stays for any state other than Mismatch or Match. The
    // chosen colour is used for the border, the icon and the text alike.
    ThemeColor colour = ThemeColor::TextSecondary;
    QString icon = QStringLiteral("info");
    if (state == ProductSerialRules::Reconciliation::Mismatch) {
        colour = ThemeColor::Error;
        icon = QStringLiteral("warning");
    } else if (state == ProductSerialRules::Reconciliation::Match) {
        colour = ThemeColor::Success;
        icon = QStringLiteral("check_circle");
    }
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("reconciliation-result"));
    // The selector names this one frame because QLabel derives from QFrame: a plain QFrame rule
    // would draw the border around the icon and the text as well.
    frame->setStyleSheet(QStringLiteral("QFrame#reconciliation-result { border: 1px solid %1; border-radius: 8px; }")
                             .arg(ThemePalette::css(colour)));
    auto *resultRow = new QHBoxLayout(frame);
    resultRow->addWidget(MaterialIcons::label(icon, ThemePalette::color(colour), 22, QString(), frame));
    m_result = new QLabel(ProductSerialRules::reconciliationText(product.stock, counts), frame);
    m_result->setWordWrap(true);
    m_result->setStyleSheet(ThemePalette::textStyle(colour) + QStringLiteral(" font-weight: bold;"));
    resultRow->addWidget(m_result, 1);
    layout->addWidget(frame);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("reconciliation-close"));
    // With auto-default off here and on the other button, Enter presses neither of them.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    // With no records there is no list to open, so the button isn't created at all.
    if (counts.total > 0) {
        auto *view = new QPushButton(QStringLiteral("View Serials"), this);
        view->setObjectName(QStringLiteral("view-serials"));
        view->setAutoDefault(false);
        // Closes with 2, which differs from QDialog's Rejected (0) and Accepted (1), so the caller
        // can tell this choice from Close or Escape, which both give 0.
        connect(view, &QPushButton::clicked, this, [this] { done(kViewSerials); });
        buttons->addWidget(view);
    }
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

QString SerialReconciliationDialog::resultText() const
{
    return m_result->text();
}

} // namespace erp

#include "moc_serial_reconciliation_dialog.cpp"
