/*
 * Runs the modal choice of serial records for one line, with pickSerialStock as the entry that
 * settles the simple cases without a dialog. Ticks live in the choice model; the count of units
 * without a serial lives in the dialog and is copied to the model at each change. Each change
 * comes back as selectionChanged, and refresh then derives the summary and the button states from
 * the model. Typed text filters the list, Enter on a code ticks a record, and confirming copies
 * the chosen rows into the result.
 */
#include "widgets/entry/serial_stock_picker.h"

#include "utils/erp_error.h"
#include "widgets/button_roles.h"
#include "widgets/entry/serial_choice_model.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

SerialStockPicker::SerialStockPicker(SerialStockSelection selection, const QString &productName, qint64 quantity,
                                     const QList<qint64> &previous, QWidget *parent)
    : QDialog(parent), m_selection(std::move(selection)), m_quantity(quantity)
{
    setModal(true);
    const QString title = QStringLiteral("Select serials • ") + productName;
    setWindowTitle(title);
    auto *titleLabel = new QLabel(title, this);
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);

    m_model = new SerialChoiceModel(m_selection.serials, quantity, this);
    // The previous choice seeds at most the quantity, in list order; ids no
    // longer available drop out.
    QList<qint64> seeded;
    // Walking the stock list rather than the previous choice gives the list order: with previous
    // ids 9, 7, 4, records listed as 4, 7, 9 and a quantity of 2, the seeds are 4 and 7.
    for (const Row &serial : m_selection.serials) {
        const qint64 id = SerialChoiceModel::idOf(serial);
        if (previous.contains(id) && seeded.size() < quantity)
            seeded.append(id);
    }
    // The signal is not connected yet, so this seeding shows through the refresh call that ends
    // the constructor.
    m_model->setChosen(seeded);

    auto *content = new QWidget(this);
    content->setFixedSize(520, 390);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel(content);
    m_summary->setObjectName(QStringLiteral("serial-summary"));
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("serial-search"));
    m_search->setPlaceholderText(QStringLiteral("Search serial or barcode"));
    contentLayout->addWidget(m_summary);
    contentLayout->addWidget(m_search);

    // Without untracked stock these widgets are not made and their pointers stay null, which
    // refresh tests before it uses them.
    if (m_selection.untracked() > 0) {
        m_withoutSerial = new QWidget(content);
        m_withoutSerial->setObjectName(QStringLiteral("without-serial-row"));
        auto *title2 = new QLabel(QStringLiteral("Without serial"), m_withoutSerial);
        m_withoutSerialSubtitle = new QLabel(m_withoutSerial);
        m_withoutSerialSubtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        m_removeOne = new QToolButton(m_withoutSerial);
        m_removeOne->setToolTip(QStringLiteral("Remove one"));
        MaterialIcons::setButtonIcon(m_removeOne, QStringLiteral("remove"),
                                     ThemePalette::color(ThemeColor::TextSecondary), QStringLiteral("-"));
        m_addOne = new QToolButton(m_withoutSerial);
        m_addOne->setToolTip(QStringLiteral("Add one"));
        MaterialIcons::setButtonIcon(m_addOne, QStringLiteral("add"), ThemePalette::color(ThemeColor::TextSecondary),
                                     QStringLiteral("+"));
        auto *texts = new QVBoxLayout;
        texts->addWidget(title2);
        texts->addWidget(m_withoutSerialSubtitle);
        auto *rowLayout = new QHBoxLayout(m_withoutSerial);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(m_removeOne);
        rowLayout->addWidget(m_addOne);
        contentLayout->addWidget(m_withoutSerial);
        connect(m_removeOne, &QToolButton::clicked, this, [this] {
            // m_units must change before the model is told, because the model's signal runs
            // refresh at once and that reads m_units.
            if (m_units > 0)
                m_model->setUnitsWithoutSerial(--m_units);
        });
        connect(m_addOne, &QToolButton::clicked, this, [this] {
            // Both limits apply: with quantity 5, three ticks and one unit the total of 4 leaves
            // room, but an untracked stock of 1 is already used up.
            if (m_model->totalSelected() < m_quantity && m_units < m_selection.untracked())
                m_model->setUnitsWithoutSerial(++m_units);
        });
    }

    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("serial-list"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    contentLayout->addWidget(m_list, 1);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_confirm = new QPushButton(QStringLiteral("Confirm"), this);
    ButtonRoles::set(m_confirm, ButtonRole::Primary);
    m_confirm->setObjectName(QStringLiteral("serial-confirm"));
    m_confirm->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(content);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, m_model, &SerialChoiceModel::setFilter);
    // The filter sees Enter before the field and the dialog do, so a scanned code does not set off
    // the default button.
    m_search->installEventFilter(this);
    connect(m_model, &SerialChoiceModel::selectionChanged, this, &SerialStockPicker::refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &SerialStockPicker::confirm);
    // This first call needs all the widgets in place, as it writes to the summary, the buttons and
    // the list.
    refresh();
}

void SerialStockPicker::refresh()
{
    const qint64 total = m_model->totalSelected();
    m_summary->setText(QStringLiteral("Selected %1 of %2").arg(total).arg(m_quantity));
    if (m_withoutSerial) {
        m_withoutSerialSubtitle->setText(
            QStringLiteral("%1 selected • %2 available").arg(m_units).arg(m_selection.untracked()));
        m_removeOne->setEnabled(m_units != 0);
        m_addOne->setEnabled(total < m_quantity && m_units < m_selection.untracked());
    }
    // A matching count is not enough: the stock selection must also accept these particular ids
    // for the quantity.
    m_confirm->setEnabled(total == m_quantity && m_selection.accepts(m_quantity, m_model->chosenIds()));
    m_list->viewport()->update();
}

bool SerialStockPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A scanner ends its code with Enter: that ticks the record the code
        // names, and the field clears for the next scan. With the field empty
        // Enter confirms as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_search->text().trimmed().isEmpty()) {
            // The key is consumed even if no record matches; the text then stays in the field and
            // goes on filtering the list.
            tickScanned(m_search->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Compares the whole trimmed code, ignoring case, with the serial number and the barcode. It
// searches all records, not just the filtered ones, and the first match in list order wins.
void SerialStockPicker::tickScanned(const QString &code)
{
    const QString wanted = code.trimmed();
    for (const Row &serial : m_selection.serials) {
        const bool named =
            serial.value(QStringLiteral("serial_number")).toString().trimmed().compare(wanted, Qt::CaseInsensitive) ==
                0 ||
            serial.value(QStringLiteral("barcode")).toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
        if (!named)
            continue;
        // When the quantity is already reached, toggle refuses a new tick and the field is cleared
        // all the same.
        const qint64 id = SerialChoiceModel::idOf(serial);
        // A second scan of a ticked record leaves it ticked.
        if (!m_model->chosenIds().contains(id))
            m_model->toggle(id);
        // Clearing also emits textChanged, which empties the filter and brings the full list back
        // for the next scan.
        m_search->clear();
        return;
    }
}

void SerialStockPicker::confirm()
{
    if (!m_confirm->isEnabled())
        return;
    // The rows are stored before accept ends the dialog; after a cancel the result stays empty.
    m_result = m_model->chosenRows();
    accept();
}

std::optional<Rows> pickSerialStock(QWidget *context, const SerialStockSelection &selection, const QString &productName,
                                    qint64 quantity, const QList<qint64> &previous, bool review)
{
    // This test comes first, so a quantity above the stock throws even for a product without
    // serial records.
    if (quantity <= 0 || quantity > selection.stock) {
        throw StateError(
            QStringLiteral("Not enough stock for %1. Available: %2.").arg(productName).arg(selection.stock));
    }
    // An empty list means there is nothing to choose, which callers must tell apart from nullopt,
    // the user's cancel.
    if (selection.serials.isEmpty())
        return Rows{};
    // The quantity can only be 1 here, since it is above 0 and within a stock of 1. A review opens
    // the dialog even so.
    if (!review && selection.stock == 1 && selection.serials.size() == 1)
        return selection.serials;
    // Losing the focus makes a line edit emit editingFinished, so an edit in progress ends before
    // the dialog opens.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    SerialStockPicker picker(selection, productName, quantity, previous, context);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    // The rows are copied out, as the picker is destroyed on return.
    return picker.chosen();
}

} // namespace erp

#include "moc_serial_stock_picker.cpp"
