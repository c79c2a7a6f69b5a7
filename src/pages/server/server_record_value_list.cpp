#include "pages/server/server_record_value_list.h"

#include "pages/server/server_record_value_delegate.h"
#include "pages/server/server_record_value_model.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace erp {

ServerRecordValueList::ServerRecordValueList(int sideInset, QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("v9-record-rows"));
    m_model = new ServerRecordValueModel(this);
    setModel(m_model);
    setItemDelegate(new ServerRecordValueDelegate(sideInset, this));
    setFrameShape(QFrame::NoFrame);
    // Rows differ in height (wrapped lines, cards of several lines) and
    // follow the width.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    // Without it the view lays its rows out again only when its height
    // changes, and a narrowed card would keep the height of fewer lines.
    setWordWrap(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The record reads as part of the page, cards on the window's colour.
    QPalette page = palette();
    page.setColor(QPalette::Base, page.color(QPalette::Window));
    setPalette(page);

    auto *copy = new QAction(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("v9-record-copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &ServerRecordValueList::copyCurrent);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QSize ServerRecordValueList::sizeHint() const
{
    // Capped well above any window's height, so a long report asks for all
    // the room there is without a size hint that overflows a layout's sums.
    constexpr int kTallest = 1 << 16;
    return {QListView::sizeHint().width(), std::min(m_rowsHeight + 2 * frameWidth(), kTallest)};
}

void ServerRecordValueList::updateGeometries()
{
    QListView::updateGeometries();
    const int rows = contentsSize().height();
    if (rows != m_rowsHeight) {
        m_rowsHeight = rows;
        updateGeometry();
    }
}

void ServerRecordValueList::copyCurrent() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
}

} // namespace erp

#include "moc_server_record_value_list.cpp"
