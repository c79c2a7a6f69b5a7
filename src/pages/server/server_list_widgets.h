#pragma once

#include <QString>

class QListView;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace erp {

// The parts every server list page builds the same way: a search or refresh
// button drawn from an icon, a list view of cards with its "Load more" row,
// and the captioned fields of their forms. The busy bar and the error line are the shared
// `LoadState::busyBar` and `LoadState::errorLine`.
class ServerListWidgets {
public:
    static QToolButton *iconButton(const QString &name, const QString &icon, const QString &tip, QWidget *parent);
    // A frameless list of same-height cards that scrolls by pixel.
    static QListView *cardList(const QString &name, QWidget *parent);
    // A centred "Load more" button standing in the list's row `footer`,
    // the last one, which its model keeps for it while the server has more.
    static QPushButton *loadMoreRow(QListView *list, const QModelIndex &footer, const QString &name);
    // A field under its caption, the caption also naming it for screen
    // readers; the field moves into the box answered.
    static QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent);
    // A plain text box of this many lines whose Tab moves on.
    static QPlainTextEdit *textBox(const QString &name, int lines, QWidget *parent);
};

} // namespace erp
