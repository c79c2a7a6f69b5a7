/*
 * Shows a stored pattern through a painter object that also serves as the widget's record of the
 * points and the layout. The grid is a plain child widget whose paint events are caught by the
 * event filter and handed to that painter. Showing the widget or resizing its window leads to
 * refresh, which switches between the empty text and the grid and picks the layout from the
 * window's width.
 */
#include "widgets/pattern_lock_preview.h"

#include "widgets/pattern_lock_field.h"
#include "widgets/theme_palette.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace erp {

PatternLockPreview::PatternLockPreview(const QList<int> &points, qreal side, QWidget *parent)
    : QWidget(parent), m_side(side)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_empty = new QLabel(QStringLiteral("No pattern saved."), this);
    m_empty->setObjectName(QStringLiteral("pattern-empty"));
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    layout->addWidget(m_empty);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("pattern-grid"));
    m_grid->setFixedSize(qRound(side), qRound(side));
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 0, Qt::AlignHCenter);

    m_ends = new QLabel(this);
    m_ends->setObjectName(QStringLiteral("pattern-ends"));
    QFont bold = m_ends->font();
    bold.setBold(true);
    m_ends->setFont(bold);
    m_ends->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_ends);

    m_painter = PatternLockPainter(points, false);
    refresh();
}

void PatternLockPreview::setPoints(const QList<int> &points)
{
    m_painter = PatternLockPainter(points, m_painter.narrow());
    refresh();
    // refresh compares against m_painter, which already holds the new points, so it would see no
    // difference and leave the old picture standing.
    m_grid->update();
}

bool PatternLockPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::Paint) {
        QPainter painter(m_grid);
        m_painter.paint(painter, m_grid->size());
        // The event ends here, so the grid's own paint handling does not run.
        return true;
    }
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void PatternLockPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *current = window();
    // The widget can be shown in another window than before, so the filter moves along with it.
    // When it is its own window there is no outer window to watch.
    if (current != m_watchedWindow && current != this) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = current;
        current->installEventFilter(this);
    }
    refresh();
}

void PatternLockPreview::refresh()
{
    const QList<int> &points = m_painter.points();
    const bool empty = points.isEmpty();
    m_empty->setVisible(empty);
    m_grid->setVisible(!empty);
    m_ends->setVisible(!empty);
    if (!empty)
        m_ends->setText(QStringLiteral("START %1  •  END %2").arg(points.first()).arg(points.last()));

    // The layout follows the whole window's width, not the fixed size of the grid.
    const PatternLockPainter next(points, window()->width() < PatternLockField::kNarrowWindowWidth);
    if (next.shouldRepaint(m_painter)) {
        m_painter = next;
        m_grid->update();
    }
}

} // namespace erp

#include "moc_pattern_lock_preview.cpp"
