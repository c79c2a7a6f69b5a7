/*
 * Shows a bill's lines as cards in a list and edits its own copy of them, which is handed back
 * only on "Continue". Every change to the copy is followed by refresh(), which rebuilds all cards,
 * so an entry's row is also its index in the copy. editLines() runs the dialog and answers nothing
 * after "Back" or closing, which is different from an accepted empty list.
 */
#include "widgets/internal_bill_lines_dialog.h"

#include "utils/row_value.h"
#include "widgets/button_roles.h"
#include "widgets/internal_fields_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Shared by editing and adding, so both ask for the same fields.
const QStringList &lineKeys()
{
    static const QStringList keys = {QStringLiteral("item_name"), QStringLiteral("quantity"),
                                     QStringLiteral("unit_price")};
    return keys;
}

} // namespace

InternalBillLinesDialog::InternalBillLinesDialog(QWidget *parent, const QList<QVariantMap> &lines)
    : QDialog(parent), m_lines(lines)
{
    setObjectName(QStringLiteral("internal-bill-lines-dialog"));
    setWindowTitle(QStringLiteral("Edit Bill Items"));
    setModal(true);
    resize(520, 360);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("internal-bill-lines"));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { editLine(m_list->row(item)); });
    // Enter on an entry edits it too, where a click does not already activate.
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, m_list))
        connect(m_list, &QListWidget::itemActivated, this,
                [this](QListWidgetItem *item) { editLine(m_list->row(item)); });

    auto *add = new QPushButton(QStringLiteral("Add Item"), this);
    add->setObjectName(QStringLiteral("internal-bill-add-line"));
    // QDialog makes its push buttons auto-default, and Enter in the list could then press one of
    // them instead of only editing the entry. The same holds for the two buttons below.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &InternalBillLinesDialog::addLine);

    auto *back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("internal-bill-lines-back"));
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *next = new QPushButton(QStringLiteral("Continue"), this);
    ButtonRoles::set(next, ButtonRole::Primary);
    next->setObjectName(QStringLiteral("internal-bill-lines-continue"));
    next->setAutoDefault(false);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(next);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(add, 0, Qt::AlignLeft);
    layout->addLayout(buttons);
    refresh();
}

QStringList InternalBillLinesDialog::shownEntries() const
{
    QStringList shown;
    for (const QVariantMap &line : m_lines)
        shown << line.value(QStringLiteral("item_name")).toString() + QLatin1Char('\n') +
                     RowValue::plainText(line.value(QStringLiteral("quantity"))) + QStringLiteral(" x ") +
                     RowValue::plainText(line.value(QStringLiteral("unit_price")));
    return shown;
}

void InternalBillLinesDialog::refresh()
{
    m_list->clear();
    const QStringList shown = shownEntries();
    for (int i = 0; i < shown.size(); ++i) {
        auto *item = new QListWidgetItem(m_list);
        auto *card = new QWidget(m_list);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(8, 4, 8, 4);
        auto *text = new QLabel(shown.at(i), card);
        row->addWidget(text, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("internal-bill-remove-line"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Delete"));
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        row->addWidget(remove);
        // An item does not take its size from the widget set on it. Without the hint the two-line
        // card would be cut to the height of an empty row.
        item->setSizeHint(card->sizeHint());
        m_list->setItemWidget(item, card);
    }
}

void InternalBillLinesDialog::editLine(int index)
{
    // QListWidget::row() answers -1 for an item it does not hold, and the method is public, so
    // both ends are checked.
    if (index < 0 || index >= m_lines.size())
        return;
    const std::optional<QVariantMap> edited =
        InternalFieldsDialog::internalFields(this, QStringLiteral("Edit Item"), m_lines.at(index), lineKeys());
    if (!edited)
        return;
    // Merged key by key instead of replacing the line, so whatever other keys the line came with
    // stay in it for the store.
    for (auto it = edited->cbegin(); it != edited->cend(); ++it)
        m_lines[index].insert(it.key(), it.value());
    refresh();
}

void InternalBillLinesDialog::removeLine(int index)
{
    // An index outside the list is ignored, which also covers an empty list.
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    refresh();
}

void InternalBillLinesDialog::addLine()
{
    const QVariantMap blank = {{QStringLiteral("item_name"), QString()},
                               {QStringLiteral("quantity"), 1.0},
                               {QStringLiteral("unit_price"), 0.0}};
    const std::optional<QVariantMap> added =
        InternalFieldsDialog::internalFields(this, QStringLiteral("Add Item"), blank, lineKeys());
    if (!added)
        return;
    // The dialog's answer becomes the line as it is. It is not merged onto `blank`, so a new line
    // holds just the keys the dialog gave.
    m_lines.append(*added);
    refresh();
}

std::optional<QList<QVariantMap>> InternalBillLinesDialog::editLines(QWidget *context, const QList<QVariantMap> &lines)
{
    InternalBillLinesDialog dialog(context, lines);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // lines() refers to a member of the local dialog; the return value takes a copy before the
    // dialog is destroyed.
    return dialog.lines();
}

} // namespace erp

#include "moc_internal_bill_lines_dialog.cpp"
