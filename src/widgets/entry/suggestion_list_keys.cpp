/*
 * Lets a search field steer a visible suggestion list without giving up the keyboard focus, by
 * filtering the field's key presses. Picks from the field and from the list end in the same
 * callback, which receives the row number.
 */
#include "widgets/entry/suggestion_list_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace erp {

SuggestionListKeys::SuggestionListKeys(QLineEdit *field, QListWidget *list, std::function<void(int)> pick)
    : QObject(field), m_field(field), m_list(list), m_pick(std::move(pick))
{
    field->installEventFilter(this);
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { m_pick(m_list->row(item)); });
}

void SuggestionListKeys::attach(QLineEdit *field, QListWidget *list, std::function<void(int)> pick)
{
    // The field is the parent and deletes this object with itself, so the caller keeps no pointer.
    new SuggestionListKeys(field, list, std::move(pick));
}

bool SuggestionListKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress || !m_list->isVisible() || m_list->count() == 0)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const int current = m_list->currentRow();
    switch (key) {
    case Qt::Key_Down:
        // Down stops at the last entry; without a highlight it starts at the first, and Up at the
        // last.
        m_list->setCurrentRow(current < 0 ? 0 : std::min(current + 1, m_list->count() - 1));
        return true;
    case Qt::Key_Up:
        m_list->setCurrentRow(current < 0 ? m_list->count() - 1 : std::max(current - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing highlighted, Enter goes on to the field as usual.
        if (current < 0)
            break;
        m_pick(current);
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace erp

#include "moc_suggestion_list_keys.cpp"
