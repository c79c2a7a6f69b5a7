/*
 * Watches a line edit's key presses and calls a callback when one of them should open its picker.
 * The filter object is a child of the field, so it lives as long as the field and nobody else has
 * to keep it.
 */
#include "widgets/date_field_keys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace erp {

DateFieldKeys::DateFieldKeys(QLineEdit *field, std::function<void()> open) : QObject(field), m_open(std::move(open))
{
    field->installEventFilter(this);
}

void DateFieldKeys::opensPicker(QLineEdit *field, std::function<void()> open)
{
    new DateFieldKeys(field, std::move(open));
}

bool DateFieldKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries the keypad modifier; dropping it lets that key count as
    // unmodified.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool opens = (modifiers == Qt::NoModifier &&
                        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) ||
                       (modifiers == Qt::AltModifier && key->key() == Qt::Key_Down);
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!opens || !field || !field->isEnabled())
        return QObject::eventFilter(watched, event);
    // Returning true afterwards keeps the key from the field itself.
    m_open();
    return true;
}

} // namespace erp

#include "moc_date_field_keys.cpp"
