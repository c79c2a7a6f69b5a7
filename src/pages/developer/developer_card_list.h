#pragma once

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace erp {

// Chooses a day between `first` and `last`, starting at `current`; none when
// cancelled. The desk's panels take one so that tests can answer for the user.
using DeveloperDatePick = std::function<std::optional<QDate>(
    QWidget *parent, const QString &title, const QDate &current, const QDate &first, const QDate &last)>;
DeveloperDatePick systemDatePick();

// The desk's card lists: the empty text, or one card per row built on demand
// a page at a time, so a long history opens at once.
class DeveloperCardList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;
    using Build = std::function<QWidget *(int index, QWidget *parent)>;
    using Title = std::function<QString(int index)>;
    // Readies rows [first, end) before their cards are built and answers the
    // end it readied: a smaller one ends the list there; none (a failed read)
    // builds nothing and leaves "Show more" to try again.
    using Prepare = std::function<std::optional<int>(int first, int end)>;

    DeveloperCardList(const QString &name, const QString &emptyText, QWidget *parent = nullptr);

    // Replaces the cards: `count` rows, built from the first.
    void setCards(int count, Build build, Title title, Prepare prepare = {});
    // The next page of cards after those shown.
    void loadMore();

    // The title of every card shown, in order; empty while the empty text shows.
    QStringList shownTitles() const;
    // The empty text while it shows, else "".
    QString emptyText() const;
    // The card widget of shown row `index`.
    QWidget *card(int index) const;

private:
    QStackedWidget *m_view = nullptr;
    QLabel *m_empty = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_more = nullptr;
    int m_count = 0;
    Build m_build;
    Title m_title;
    Prepare m_prepare;
};

} // namespace erp
