/*
 * Places a button inside a line edit through a helper object that filters the field's events and
 * lays the button out again on resize or show.
 */
#include "widgets/inline_field_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>

namespace erp {

namespace {

constexpr int kInset = 4;

} // namespace

void InlineFieldButton::place(QLineEdit *field, QAbstractButton *button)
{
    // The field becomes the helper's QObject parent and deletes it, so no pointer is kept here.
    new InlineFieldButton(field, button);
}

InlineFieldButton::InlineFieldButton(QLineEdit *field, QAbstractButton *button)
    : QObject(field), m_field(field), m_button(button)
{
    button->setParent(field);
    button->setCursor(Qt::ArrowCursor);
    field->installEventFilter(this);
    layOut();
}

bool InlineFieldButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layOut();
    return QObject::eventFilter(watched, event);
}

void InlineFieldButton::layOut()
{
    const QSize size = m_button->sizeHint().boundedTo(QSize(m_field->height(), m_field->height()));
    // The button is square: with a 20 by 16 hint in a field 200 wide and 30 high, side is 20, x is
    // 176, y is 5 and the right text margin 24.
    const int side = qMax(size.height(), size.width());
    m_button->setGeometry(m_field->width() - side - kInset, (m_field->height() - side) / 2, side, side);
    const QMargins margins = m_field->textMargins();
    m_field->setTextMargins(margins.left(), margins.top(), side + kInset, margins.bottom());
    m_button->show();
    m_button->raise();
}

} // namespace erp

#include "moc_inline_field_button.cpp"
