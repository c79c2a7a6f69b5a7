/*
 * Edits a list of items, one card per item with its name, quantity, unit price and message. m_rows
 * is the ordered list behind the widgets: removing, locking, validating and reading out all go
 * through it, and an item's number is its place there. Adding, removing and a change of lock end
 * in applyState, which derives the state of the buttons from the row count and the lock. The
 * constructor adds no row, so the owner calls addRow for the first one. Reading out does not check
 * the text; that is left to validate.
 */
#include "pages/server/esavai_item_rows.h"

#include "models/server/v9_field.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Makes every item field required, so an empty one is for V9Field's own validate to judge.
V9Field itemField(const QString &key, const QString &label, V9FieldType type)
{
    V9Field field;
    field.key = key;
    field.label = label;
    field.type = type;
    field.required = true;
    return field;
}

// Built on the first call and kept until the program ends, as are the two below, so validate can
// hold plain pointers to them.
const V9Field &nameField()
{
    static const V9Field field = itemField(QStringLiteral("item_name"), QStringLiteral("Item name"), V9FieldType::text);
    return field;
}

const V9Field &quantityField()
{
    static const V9Field field =
        itemField(QStringLiteral("quantity"), QStringLiteral("Quantity"), V9FieldType::quantity);
    return field;
}

const V9Field &priceField()
{
    static const V9Field field =
        itemField(QStringLiteral("unit_price"), QStringLiteral("Unit price"), V9FieldType::money);
    return field;
}

QLineEdit *itemEdit(const char *name, const QString &label, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    return edit;
}

// Positions count from zero and the shown numbers from one: position 0 gives "Item 1 name".
QString itemLabel(int at)
{
    return QStringLiteral("Item %1 name").arg(at + 1);
}

} // namespace

EsavaiItemRows::EsavaiItemRows(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("v9-items"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(ThemePalette::kSpaceSmall);
    auto *heading = new QLabel(QStringLiteral("Items / service income"), this);
    heading->setObjectName(QStringLiteral("v9-items-heading"));
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    outer->addWidget(heading);
    m_column = new QVBoxLayout;
    m_column->setSpacing(ThemePalette::kSpaceSmall);
    outer->addLayout(m_column);
    m_add = new QPushButton(QStringLiteral("Add item"), this);
    m_add->setObjectName(QStringLiteral("v9-item-add"));
    connect(m_add, &QPushButton::clicked, this, &EsavaiItemRows::addRow);
    outer->addWidget(m_add, 0, Qt::AlignLeft);
}

// Adds a row with an empty name, quantity 1 and price 0; at kMaxRows it does nothing and tells the
// caller nothing.
void EsavaiItemRows::addRow()
{
    if (m_rows.size() >= kMaxRows)
        return;
    Row row;
    row.card = new QFrame(this);
    row.card->setObjectName(QStringLiteral("v9-item"));
    row.card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("v9-item")));
    auto *inside = new QVBoxLayout(row.card);
    inside->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    inside->setSpacing(ThemePalette::kSpaceTight);
    // The new row is not in m_rows yet, so the size is its position: with two rows present it
    // becomes "Item 3 name".
    const QString label = itemLabel(static_cast<int>(m_rows.size()));
    row.nameLabel = new QLabel(label, row.card);
    row.name = itemEdit("v9-item-name", label, QString(), row.card);
    row.nameLabel->setBuddy(row.name);
    inside->addWidget(row.nameLabel);
    inside->addWidget(row.name);
    // Quantity and unit price side by side, each under its caption.
    auto *figures = new QGridLayout;
    figures->setVerticalSpacing(ThemePalette::kSpaceHairline);
    row.quantity = itemEdit("v9-item-quantity", QStringLiteral("Quantity"), QStringLiteral("1"), row.card);
    row.price = itemEdit("v9-item-price", QStringLiteral("Unit price"), QStringLiteral("0"), row.card);
    row.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row.price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    int column = 0;
    for (QLineEdit *edit : {row.quantity, row.price}) {
        auto *caption = new QLabel(edit->placeholderText(), row.card);
        caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        caption->setBuddy(edit);
        figures->addWidget(caption, 0, column);
        figures->addWidget(edit, 1, column);
        // The column advances only after caption and field have shared it. After both passes it is
        // 2, which is where the remove button goes, without a stretch of its own.
        figures->setColumnStretch(column++, 1);
    }
    row.remove = new QPushButton(QStringLiteral("Remove item"), row.card);
    row.remove->setObjectName(QStringLiteral("v9-item-remove"));
    figures->addWidget(row.remove, 1, column);
    inside->addLayout(figures);
    row.message = new QLabel(row.card);
    row.message->setObjectName(QStringLiteral("v9-item-message"));
    row.message->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    row.message->hide();
    inside->addWidget(row.message);
    // The click handler remembers the card and searches for it, because a stored position would be
    // wrong once an earlier row had been removed.
    QWidget *card = row.card;
    connect(row.remove, &QPushButton::clicked, this, [this, card] {
        for (int at = 0; at < m_rows.size(); ++at) {
            if (m_rows.at(at).card == card) {
                removeRow(at);
                return;
            }
        }
    });
    m_column->addWidget(row.card);
    // A new card must take on the current state here, since applyState touches the cards only when
    // removability changes. When a second row is added, its button starts hidden like the first
    // one's, and applyState then shows both.
    row.remove->setVisible(m_removable);
    row.remove->setEnabled(!m_locked);
    for (QLineEdit *edit : {row.name, row.quantity, row.price})
        edit->setEnabled(!m_locked);
    m_rows.append(row);
    applyState();
}

// Refuses the last remaining row and any removal under a lock, so this method never empties the
// list.
void EsavaiItemRows::removeRow(int at)
{
    if (at < 0 || at >= m_rows.size() || m_rows.size() <= 1 || m_locked)
        return;
    const Row row = m_rows.takeAt(at);
    // Its own button asked: the card leaves the form now and is deleted
    // once the click has returned.
    row.card->hide();
    row.card->setParent(nullptr);
    row.card->deleteLater();
    // Only the rows from the gap onwards change number: removing the second of four makes the old
    // third and fourth items 2 and 3. The label, placeholder and accessible name all carry the
    // number and must change together.
    for (int next = at; next < m_rows.size(); ++next) {
        m_rows[next].nameLabel->setText(itemLabel(next));
        m_rows[next].name->setPlaceholderText(itemLabel(next));
        m_rows[next].name->setAccessibleName(itemLabel(next));
    }
    applyState();
}

void EsavaiItemRows::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    // Set before applyState, which reads it for the add button.
    m_locked = locked;
    for (const Row &row : std::as_const(m_rows)) {
        for (QLineEdit *edit : {row.name, row.quantity, row.price})
            edit->setEnabled(!locked);
        // The lock governs whether the remove button is enabled and the row count whether it is
        // visible, so neither setting overwrites the other.
        row.remove->setEnabled(!locked);
    }
    applyState();
}

void EsavaiItemRows::applyState()
{
    // Only a change between one row and several touches every card.
    const bool removable = m_rows.size() > 1;
    if (removable != m_removable) {
        m_removable = removable;
        for (const Row &row : std::as_const(m_rows))
            row.remove->setVisible(removable);
    }
    // Mirrors the limit in addRow, and removing a row from a full list turns the button on again.
    // addRow itself does not look at the lock, so under a lock this is what stops the user from
    // adding.
    m_add->setEnabled(!m_locked && m_rows.size() < kMaxRows);
}

// Goes through every row even after a failure, so all messages appear in one pass and those of
// corrected rows are hidden. One bad row makes the result false, and later good rows cannot
// restore it.
bool EsavaiItemRows::validate()
{
    bool valid = true;
    for (const Row &row : std::as_const(m_rows)) {
        QStringList messages;
        for (const auto &[field, edit] : {std::pair{&nameField(), row.name}, std::pair{&quantityField(), row.quantity},
                                          std::pair{&priceField(), row.price}}) {
            if (const std::optional<QString> message = field->validate(edit->text()))
                messages.append(*message);
        }
        row.message->setText(messages.join(QLatin1Char('\n')));
        row.message->setVisible(!messages.isEmpty());
        valid = valid && messages.isEmpty();
    }
    return valid;
}

// Quantity and price go out as trimmed strings, not numbers, so nothing is rounded or reformatted
// here. Without rows the result is an empty array, not null.
nlohmann::ordered_json EsavaiItemRows::values() const
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const Row &row : m_rows) {
        // Each inner pair begins with a string, which makes the JSON library build an object from
        // the braces and not an array of arrays.
        items.push_back({{"item_name", row.name->text().trimmed().toStdString()},
                         {"quantity", row.quantity->text().trimmed().toStdString()},
                         {"unit_price", row.price->text().trimmed().toStdString()}});
    }
    return items;
}

// Gives the rows in the same order and with the same trimming as values. The text may still be
// empty or no number, as it can be read while the user is typing.
QList<V9EsavaiTotals::Item> EsavaiItemRows::totalsItems() const
{
    QList<V9EsavaiTotals::Item> items;
    for (const Row &row : m_rows)
        items.append({row.quantity->text().trimmed(), row.price->text().trimmed()});
    return items;
}

} // namespace erp

#include "moc_esavai_item_rows.cpp"
