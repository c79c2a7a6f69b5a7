#include "widgets/entry/default_number_focus.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace erp {

DefaultNumberFocus::DefaultNumberFocus(QLineEdit *field, int defaultValue, bool enabled)
    : QObject(field), m_defaultValue(defaultValue), m_enabled(enabled)
{
    bind(field);
}

void DefaultNumberFocus::setResetKey(const QVariant &key)
{
    if (key == m_resetKey)
        return;
    m_resetKey = key;
    m_handled = false;
    m_hadFocus = false;
}

void DefaultNumberFocus::bind(QLineEdit *field)
{
    if (field == m_field)
        return;
    if (m_field) {
        m_field->removeEventFilter(this);
        disconnect(m_textConnection);
        m_handled = false;
        m_hadFocus = false;
    }
    m_field = field;
    if (!field)
        return;
    m_lastText = field->text();
    field->installEventFilter(this);
    m_textConnection = connect(field, &QLineEdit::textChanged, this, &DefaultNumberFocus::textChanged);
}

void DefaultNumberFocus::offerDefault(const QString &text)
{
    m_defaultText = text;
    m_handled = false;
    m_hadFocus = false;
    if (!m_field)
        return;
    // Known before the change arrives, so it does not count as an edit.
    m_lastText = text;
    m_field->setText(text);
    // Already in the field: the default is selected at once.
    if (m_enabled && m_field->hasFocus()) {
        m_handled = true;
        m_field->selectAll();
    }
}

bool DefaultNumberFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn)
        focusEntered();
    return QObject::eventFilter(watched, event);
}

void DefaultNumberFocus::textChanged(const QString &text)
{
    if (m_lastText && text == *m_lastText)
        return;
    // Before the first focus, an empty field being filled is its owner
    // setting the default; any other change is an edit.
    const bool ownerFill = !m_hadFocus && (!m_lastText || m_lastText->isEmpty());
    if (!ownerFill)
        m_handled = true;
    m_lastText = text;
}

void DefaultNumberFocus::focusEntered()
{
    m_hadFocus = true;
    if (!m_enabled)
        return;
    // After Qt's own focus handling (which selects all on Tab).
    QTimer::singleShot(0, this, &DefaultNumberFocus::selectionStep);
}

void DefaultNumberFocus::selectionStep()
{
    if (!m_enabled || !m_field)
        return;
    // An offered default is selected at every focus while the field still
    // holds it, so what is typed always replaces it.
    if (m_defaultText && !m_defaultText->isEmpty() && m_field->text() == *m_defaultText) {
        m_handled = true;
        m_field->selectAll();
        return;
    }
    if (m_handled) {
        m_field->deselect();
        return;
    }
    m_handled = true;
    bool ok = false;
    const double value = m_field->text().trimmed().toDouble(&ok);
    if (!m_defaultText && ok && value == static_cast<double>(m_defaultValue))
        m_field->selectAll();
    else
        m_field->deselect();
}

} // namespace erp

#include "moc_default_number_focus.cpp"
