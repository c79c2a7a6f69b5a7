/*
 * Filters the form widget itself, which sees a child's key press only once the child has left it
 * unaccepted, and runs the stored callback on a plain Enter.
 */
#include "widgets/form_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace erp {

FormKeys::FormKeys(QWidget *form, std::function<void()> submit) : QObject(form), m_submit(std::move(submit))
{
    form->installEventFilter(this);
}

void FormKeys::submitOnEnter(QWidget *form, std::function<void()> submit)
{
    // The form is the QObject parent and deletes this filter with itself.
    new FormKeys(form, std::move(submit));
}

bool FormKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries KeypadModifier; masking it lets that key submit too, while
    // Ctrl+Enter does not.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    m_submit();
    return true;
}

} // namespace erp

#include "moc_form_keys.cpp"
