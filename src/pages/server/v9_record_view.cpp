/*
 * Turns a JSON object into a column of widgets: one label per non-empty value, and for an array a
 * heading followed by a card per object in it. Each card holds another V9Record, so nesting
 * follows the data. The last widget of a list is remembered under its key, which lets appendToList
 * put later elements under the right heading.
 */
#include "pages/server/v9_record_view.h"

#include "data/api/v9_display_text.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QVBoxLayout>

namespace erp {

V9Record::V9Record(const nlohmann::ordered_json &record, QWidget *parent) : V9Record(record, parent, false) {}

V9Record::V9Record(const nlohmann::ordered_json &record, QWidget *parent, bool nested) : QWidget(parent)
{
    setObjectName(QStringLiteral("v9-record"));
    if (!nested)
        setStyleSheet(ThemePalette::cardStyle(QStringLiteral("v9-record-card")));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(ThemePalette::kSpaceTight);
    build(record);
}

void V9Record::build(const nlohmann::ordered_json &record)
{
    if (!record.is_object())
        return;
    for (auto entry = record.begin(); entry != record.end(); ++entry) {
        const QString key = QString::fromStdString(entry.key());
        const nlohmann::ordered_json &value = entry.value();
        // Arrays are handled before the empty checks, so an empty list still gets its heading.
        if (value.is_array()) {
            addHeading(key, -1);
            addCards(key, value, -1);
            continue;
        }
        if (value.is_null())
            continue;
        const QString text = V9DisplayText::textOf(value);
        if (text.isEmpty())
            continue;
        auto *line = new QLabel(V9DisplayText::v9Label(key) + QStringLiteral(": ") + text, this);
        line->setObjectName(QStringLiteral("v9-record-line"));
        line->setWordWrap(true);
        // Plain text keeps a value such as "<b>" from being read as markup.
        line->setTextFormat(Qt::PlainText);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_column->addWidget(line);
    }
}

QWidget *V9Record::addHeading(const QString &key, int at)
{
    auto *heading = new QLabel(V9DisplayText::v9Label(key), this);
    heading->setObjectName(QStringLiteral("v9-record-heading"));
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    m_column->insertWidget(at, heading);
    m_listEnds.insert(key, heading);
    return heading;
}

// Returns the position after the last card. With `at` 3 and two objects the cards go to 3 and 4
// and the result is 5; -1 appends each card and stays -1. Elements that are not objects take no
// position.
int V9Record::addCards(const QString &key, const nlohmann::ordered_json &elements, int at)
{
    for (const auto &element : elements) {
        if (!element.is_object())
            continue;
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("v9-record-card"));
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                                   ThemePalette::kSpaceSmall);
        inside->addWidget(new V9Record(element, card, true));
        m_column->insertWidget(at, card);
        m_listEnds.insert(key, card);
        if (at >= 0)
            ++at;
    }
    return at;
}

void V9Record::appendToList(const QString &key, const nlohmann::ordered_json &elements)
{
    if (!elements.is_array())
        return;
    QWidget *end = m_listEnds.value(key);
    // A key with no list yet gets its heading at the bottom of the record.
    if (!end)
        end = addHeading(key, -1);
    // With five items and the list ending at index 2, new cards start at 3. If it ends at index 4,
    // the last, they are appended.
    const int at = m_column->indexOf(end);
    addCards(key, elements, at < 0 || at + 1 >= m_column->count() ? -1 : at + 1);
}

V9Error::V9Error(const QString &message, QWidget *parent) : QLabel(message, parent)
{
    setObjectName(QStringLiteral("v9-error"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
}

} // namespace erp
