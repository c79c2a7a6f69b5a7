#include "widgets/windows_page_scroll.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

constexpr Qt::KeyboardModifiers kBlockingModifiers =
    Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier;

// Depth first, parents before children; a hidden widget (a page below the
// current one, a closed panel) is skipped with everything under it.
void collectAreas(QWidget *widget, QAbstractScrollArea *&best, qint64 &bestSize)
{
    if (widget->isHidden() || !widget->isVisible())
        return;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        const QScrollBar *bar = area->verticalScrollBar();
        const qint64 size = qint64(area->width()) * qint64(area->height());
        if (bar && bar->maximum() > bar->minimum() && size > 0 && size > bestSize) {
            best = area;
            bestSize = size;
        }
    }
    for (QObject *object : widget->children()) {
        if (auto *child = qobject_cast<QWidget *>(object); child && !child->isWindow())
            collectAreas(child, best, bestSize);
    }
}

} // namespace

WindowsPageScroll::WindowsPageScroll(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Key presses are looked at on their way to the focused control, before
    // a scroll area around it would page just itself.
    qApp->installEventFilter(this);
}

WindowsPageScroll::~WindowsPageScroll()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool WindowsPageScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The filter sees the event once for the focused control and again for
    // each parent it bubbles to; only the first delivery counts.
    if (watched != QApplication::focusWidget())
        return QWidget::eventFilter(watched, event);
    if (handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool WindowsPageScroll::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_PageDown && key != Qt::Key_PageUp)
        return false;
    if (event->modifiers() & kBlockingModifiers)
        return false;
    // Never the page behind an open dialog, menu or drop-down list.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_child || focus->window() != window() || !isAncestorOf(focus))
        return false;
    if (focusedControlUsesKey(focus))
        return false;

    QAbstractScrollArea *area = findPageScrollArea();
    if (!area)
        return false;
    scrollBy(area, key == Qt::Key_PageDown);
    return true;
}

bool WindowsPageScroll::focusedControlUsesKey(const QWidget *focus) const
{
    return qobject_cast<const QAbstractItemView *>(focus) || qobject_cast<const QTextEdit *>(focus) ||
           qobject_cast<const QPlainTextEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus) ||
           qobject_cast<const QComboBox *>(focus);
}

QAbstractScrollArea *WindowsPageScroll::findPageScrollArea() const
{
    QAbstractScrollArea *best = nullptr;
    qint64 bestSize = 0;
    if (m_child)
        collectAreas(m_child, best, bestSize);
    return best;
}

void WindowsPageScroll::scrollBy(QAbstractScrollArea *area, bool forward)
{
    QScrollBar *bar = area->verticalScrollBar();
    // The page step is the viewport's height in the bar's own units (pixels,
    // or rows for a list that scrolls by item).
    const int step = qMax(1, int(std::lround(kPageFraction * bar->pageStep())));
    // A bar drawn upside down runs the other way.
    const bool down = bar->invertedAppearance() ? !forward : forward;
    const int target = qBound(bar->minimum(), bar->value() + (down ? step : -step), bar->maximum());

    if (m_animation)
        m_animation->stop();
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace erp

#include "moc_windows_page_scroll.cpp"
