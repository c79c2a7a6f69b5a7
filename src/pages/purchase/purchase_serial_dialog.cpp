/*
 * Collects one serial number or barcode per unit of a purchase line. The earlier entries are laid
 * out as box texts; saving collects the boxes in unit order and hands them over with the earlier
 * entries to PurchaseSerialTracking::save, which gives back either a problem or the new entries.
 * The result is stored only on success, just before the dialog is accepted, so callers should read
 * it only after an accepted dialog. Cancelling leaves it untouched.
 */
#include "pages/purchase/purchase_serial_dialog.h"

#include "models/purchases/purchase_serial_tracking.h"
#include "widgets/button_roles.h"
#include "widgets/material_icons.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kBodyWidth = 720;
constexpr int kBodyHeight = 420;
constexpr int kUnitCellWidth = 52;
// How long a refusal message stays up, in milliseconds.
constexpr int kRefusalMs = 4000;

} // namespace

// The entries are kept in m_previous because saving needs them again, not just the texts shown in
// the boxes.
PurchaseSerialDialog::PurchaseSerialDialog(const QString &productName, qint64 quantity,
                                           const QList<PurchaseSerialEntry> &entries, QWidget *parent)
    : QDialog(parent), m_previous(entries)
{
    setObjectName(QStringLiteral("purchase-serial-dialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Serial / Barcode Tracking — ") + productName);
    auto *layout = new QVBoxLayout(this);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(
        MaterialIcons::label(QStringLiteral("qr_code_2"), ThemePalette::color(ThemeColor::Primary), 24, {}, this));
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("tracking-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    const QString full = QStringLiteral("Serial / Barcode Tracking — ") + productName;
    // Measured after the title font is applied, as the width depends on it. The limit of 720 - 40
    // = 680 leaves room for the 24-wide icon; the tooltip holds the full text.
    title->setText(title->fontMetrics().elidedText(full, Qt::ElideRight, kBodyWidth - 40));
    title->setToolTip(full);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *note = new QLabel(QStringLiteral("Quantity: ") + QString::number(quantity) +
                                QStringLiteral(". Use one Serial / Barcode box per unit. Type it manually or scan "
                                               "with a USB barcode scanner into the same box."),
                            this);
    note->setObjectName(QStringLiteral("tracking-note"));
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(note);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFixedSize(kBodyWidth, kBodyHeight);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    // The number of boxes follows the list returned here; the loops below do not look at the
    // quantity themselves.
    const QStringList texts = PurchaseSerialTracking::boxTexts(entries, quantity);
    const QIcon qr = MaterialIcons::icon(QStringLiteral("qr_code_scanner"), ThemePalette::color(ThemeColor::TextMuted));
    for (int unit = 0; unit < texts.size(); ++unit) {
        auto *line = new QHBoxLayout;
        auto *number = new QLabel(QString::number(unit + 1), list);
        number->setFixedWidth(kUnitCellWidth);
        line->addWidget(number);
        auto *box = new QLineEdit(texts.at(unit), list);
        box->setObjectName(QStringLiteral("serial-box-%1").arg(unit + 1));
        box->setPlaceholderText(QStringLiteral("Type serial / barcode or use USB scanner"));
        box->setToolTip(QStringLiteral("Serial / Barcode"));
        box->addAction(qr, QLineEdit::LeadingPosition);
        line->addWidget(box, 1);
        rows->addLayout(line);
        // The position in m_boxes is the unit's index, which both the Enter handling and
        // saveTracking rely on.
        m_boxes.append(box);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
    // A scanner ends each code with Enter: the next scan goes to the next box.
    for (int unit = 0; unit < m_boxes.size(); ++unit) {
        // With three boxes, Enter in the first (unit 0) moves to the second; in the last, 2 + 1 <
        // 3 is false and the focus stays. The index is captured by value since the loop variable
        // is gone when the key is pressed.
        connect(m_boxes.at(unit), &QLineEdit::returnPressed, this, [this, unit] {
            if (unit + 1 < m_boxes.size())
                m_boxes.at(unit + 1)->setFocus();
        });
    }

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("cancel-tracking"));
    auto *save = new QPushButton(QStringLiteral("SAVE TRACKING"), this);
    ButtonRoles::set(save, ButtonRole::Primary);
    save->setObjectName(QStringLiteral("save-tracking"));
    MaterialIcons::setButtonIcon(save, QStringLiteral("save"), ThemePalette::color(ThemeColor::Primary), {});
    // QLineEdit lets Enter travel on to the dialog, which would press its default button. With
    // both buttons excluded, the Enter that ends a scan cannot cancel or save halfway through.
    for (QPushButton *button : {cancel, save}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PurchaseSerialDialog::saveTracking);
    // Lets scanning start without a click; the check covers an empty list of boxes.
    if (!m_boxes.isEmpty())
        m_boxes.first()->setFocus();
}

// Validates and closes in one step. On a problem the dialog stays open with the typed texts
// intact, so the user can correct them and save again.
void PurchaseSerialDialog::saveTracking()
{
    QStringList texts;
    // Empty boxes are included, which keeps each text at its unit's index.
    for (const QLineEdit *box : m_boxes)
        texts.append(box->text());
    const PurchaseSerialTracking::Result result = PurchaseSerialTracking::save(m_previous, texts);
    if (!result.problem.isEmpty()) {
        SnackBar::showMessage(this, result.problem, kRefusalMs);
        return;
    }
    // Stored before accept(), because accept() ends exec() and emits signals whose receivers may
    // read the result.
    m_result = result.entries;
    accept();
}

} // namespace erp

#include "moc_purchase_serial_dialog.cpp"
