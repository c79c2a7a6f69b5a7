#pragma once

#include <QString>

class QLabel;
class QListView;
class QProgressBar;
class QToolButton;
class QWidget;

namespace erp {

// The parts every server list page builds the same way: the thin busy bar
// under its search, the error line, a search or refresh button drawn from
// an icon, and a list view of cards.
class ServerListWidgets {
public:
    // A thin bar that runs while a load runs; hidden at first.
    static QProgressBar *busyBar(const QString &name, QWidget *parent);
    // Plain text in the error colour, wrapped; hidden at first.
    static QLabel *errorLine(const QString &name, QWidget *parent);
    static QToolButton *iconButton(const QString &name, const QString &icon, const QString &tip, QWidget *parent);
    // A frameless list of same-height cards that scrolls by pixel.
    static QListView *cardList(const QString &name, QWidget *parent);
};

} // namespace erp
