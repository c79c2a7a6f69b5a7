/*
 * Shows records as rows of a V9RecordModel painted by a V9RecordDelegate, both created here with
 * the view as their parent. Callers fill the list through the model; the view adds scrolling,
 * selection of one row and a Copy action for the current row.
 */
#include "pages/server/v9_record_list.h"

#include "pages/server/v9_record_delegate.h"
#include "pages/server/v9_record_model.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace erp {

V9RecordList::V9RecordList(int sideInset, QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("v9-record-rows"));
    m_model = new V9RecordModel(this);
    setModel(m_model);
    setItemDelegate(new V9RecordDelegate(sideInset, this));
    setFrameShape(QFrame::NoFrame);
    // Rows differ in height (wrapped lines, cards of several lines) and
    // follow the width.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The record reads as part of the page, cards on the window's colour.
    QPalette page = palette();
    page.setColor(QPalette::Base, page.color(QPalette::Window));
    setPalette(page);

    auto *copy = new QAction(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("v9-record-copy"));
    copy->setShortcut(QKeySequence::Copy);
    // With this context Ctrl+C reaches the action only while the list itself has the focus, so
    // copying in other fields of the window still works.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &V9RecordList::copyCurrent);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void V9RecordList::copyCurrent() const
{
    const QModelIndex current = currentIndex();
    // An empty list has no current row, and the clipboard then keeps what it held.
    if (current.isValid())
        QGuiApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
}

} // namespace erp
