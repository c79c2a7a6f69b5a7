/*
 * Floats a list of suggestions under a line edit while the keyboard focus stays in the field. The
 * owner fills the model and calls refresh, which hides the popup or highlights, places and shows
 * it. Key presses reach the list only through the event filter on the field, and a choice by click
 * or Enter hides the popup before picked is emitted with the row.
 */
#include "widgets/entry/suggestion_popup.h"

#include "widgets/theme_palette.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

// The tool tip flag makes this a window of its own even with a parent, which is why place works in
// global coordinates.
SuggestionPopup::SuggestionPopup(QLineEdit *field, QAbstractItemModel *model, Enter enter, QWidget *parent)
    : QFrame(parent ? parent : field->window(), Qt::ToolTip | Qt::FramelessWindowHint), m_field(field), m_enter(enter)
{
    setObjectName(QStringLiteral("suggestion-popup"));
    // Showing the popup must not activate it, or the field would lose the focus and the FocusOut
    // branch would hide it again.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("QFrame#suggestion-popup { background: %1; border: 1px solid %2; }")
                      .arg(ThemePalette::css(ThemeColor::Surface), ThemePalette::css(ThemeColor::Border)));
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("suggestion-list"));
    m_list->setModel(model);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);

    field->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        hide();
        Q_EMIT picked(index.row());
    });
    // New pages arriving on scroll keep the list's size right.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (isVisible())
            place();
    });
    hide();
}

void SuggestionPopup::setMaximumListSize(int width, int height)
{
    // The new limits count from the next call of place. A width of 0 or less means the field's own
    // width.
    m_maxWidth = width;
    m_maxHeight = height;
}

void SuggestionPopup::refresh()
{
    if (!m_field || !m_field->isVisible() || m_list->model()->rowCount() == 0) {
        hide();
        return;
    }
    m_list->scrollToTop();
    // Without a first highlight the current index is cleared, so highlightedRow gives -1 and Enter
    // picks nothing until the user moves.
    m_list->setCurrentIndex(m_highlightFirst ? m_list->model()->index(0, 0) : QModelIndex());
    if (!m_highlightFirst)
        m_list->clearSelection();
    // Placed before it is shown, so the popup does not appear first at its old position.
    place();
    show();
    raise();
}

int SuggestionPopup::highlightedRow() const
{
    return m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
}

bool SuggestionPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    // As a separate window the popup would not go away with the field by itself.
    case QEvent::FocusOut:
    case QEvent::Hide:
        hide();
        break;
    case QEvent::KeyPress: {
        if (!isVisible())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            return true;
        case Qt::Key_Up:
            moveHighlight(-1);
            return true;
        case Qt::Key_PageDown:
            moveHighlight(10);
            return true;
        case Qt::Key_PageUp:
            moveHighlight(-10);
            return true;
        case Qt::Key_Escape:
            // Escape is consumed, so it closes the popup and not the dialog around the field.
            hide();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Hiding leaves the current index alone, so the highlighted row can still be read
            // below. In the other mode, or without a highlight, the popup closes and Enter goes on
            // to the field.
            hide();
            if (m_enter == Enter::PicksHighlighted && highlightedRow() >= 0) {
                Q_EMIT picked(highlightedRow());
                return true;
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void SuggestionPopup::place()
{
    const int rows = m_list->model()->rowCount();
    // sizeHintForRow gives -1 when it has no row to measure, so the height is kept at 1 or more.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
    // The last 2 covers the layout's margins of 1 above and below: five rows of 20 with a frame of
    // 1 need 100 + 2 + 2 = 104, unless the maximum is lower.
    const int height = std::min(m_maxHeight, rows * rowHeight + 2 * m_list->frameWidth() + 2);
    const int width = m_maxWidth > 0 ? m_maxWidth : m_field->width();
    resize(width, height);
    move(m_field->mapToGlobal(QPoint(0, m_field->height())));
}

void SuggestionPopup::moveHighlight(int step)
{
    const int rows = m_list->model()->rowCount();
    if (rows == 0)
        return;
    const int current = highlightedRow();
    // Without a highlight, a step down starts at the first row and a step up at the last;
    // otherwise the move stops at the ends.
    int next = current < 0 ? (step > 0 ? 0 : rows - 1) : std::clamp(current + step, 0, rows - 1);
    // Moving past the last loaded entry loads the next page.
    if (current + step >= rows && m_list->model()->canFetchMore(QModelIndex())) {
        // The row count is read again after the fetch: from row 20 of 25 a step of 10 lands on row
        // 30 if the count grew to 50, and on row 24 if nothing was added.
        m_list->model()->fetchMore(QModelIndex());
        next = std::min(current + step, m_list->model()->rowCount() - 1);
    }
    m_list->setCurrentIndex(m_list->model()->index(next, 0));
}

} // namespace erp

#include "moc_suggestion_popup.cpp"
