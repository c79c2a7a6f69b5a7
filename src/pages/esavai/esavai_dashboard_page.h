#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;
class QFrame;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace erp {

class Database;
class EsavaiBillForm;
class SessionContext;

// The E-Sevai / Xerox counter: today's figures over five tabs (a new bill,
// expenses, bill history, reports and the managed expense list). Users
// without the "e_sevai" module see only the refusal.
class EsavaiDashboardPage : public QWidget {
    Q_OBJECT
public:
    // At this width and more the header, the tab bar and the tab page stand
    // one above the other; below it the tab bar stays on top and the rest
    // scrolls as one.
    static constexpr int kWideWidth = 700;
    // At this width and more a card is 190 px wide; below it two share a row.
    static constexpr int kCardsWideWidth = 600;
    static constexpr int kNarrowPageHeight = 520;

    EsavaiDashboardPage(SessionContext &session, Database &database, QWidget *parent = nullptr);

    // A card's width for the width the cards have.
    static int cardWidth(int available);

    // What the user sees.
    bool permitted() const { return m_permitted; }
    // The six card figures as shown, by card label.
    QString cardText(const QString &label) const;

    bool isNarrow() const { return m_narrow; }

    // What the user does: Refresh.
    void reload();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildRefusal(const QString &text);
    void applyWidth();

    SessionContext &m_session;
    Database &m_database;
    bool m_permitted = false;
    QStackedWidget *m_cardsOrProgress = nullptr;
    QList<std::pair<QString, QLabel *>> m_cards;
    QLabel *m_loadFailure = nullptr;
    QList<QFrame *> m_cardFrames;
    QWidget *m_header = nullptr;
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_scrollBody = nullptr;
    QVBoxLayout *m_outer = nullptr;
    bool m_placed = false;
    bool m_narrow = false;
};

} // namespace erp
