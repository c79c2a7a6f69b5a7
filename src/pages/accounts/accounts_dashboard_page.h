#pragma once

#include "pages/accounts/account_movement_loader.h"
#include "widgets/stacked_page.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QListView;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace erp {

class Database;
class LiveDataRefreshState;
class LoadState;
class MovementTileDelegate;
class OfflineSyncController;
class PageStack;
class PagedTableModel;
class SessionContext;
class WrapLayout;
struct NavigationContext;
enum class NavigationTarget;

// "Accounts": cash and bank/UPI money of one branch or all branches. Six
// cards (in and out of the chosen period per kind, and the balances of all
// dates from the opening balance on), and one list of every money movement,
// newest first, fetched a page at a time. From here the user records and
// corrects expenses, records cash/bank transfers and adjustments and sets a
// branch's opening balances. Reloads after sync changes and 300 ms after the
// last customer ledger change.
class AccountsDashboardPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kReceiptRefreshMs = 300;
    static constexpr int kWideWidth = 700;

    AccountsDashboardPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                          QWidget *parent = nullptr);
    ~AccountsDashboardPage() override;

    // The "Accounts" workspace as the dashboard opens it.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    void becameCurrent() override;

    // Reads every money record again (the Refresh button, a branch change,
    // a saved change) off the window's thread; the cards and the list fill in
    // when it ends. A failure keeps what was shown.
    void load();
    void setBranch(const QString &branch);
    // Recomputes the cards and the list from what the last load read.
    void setPeriod(const QString &period);

    void newExpense();
    void newJournal();
    void expenseHistory();
    void editOpening();
    // The actions of a listed expense row; nothing for other rows.
    void editExpense(int row);
    void cancelExpense(int row);

    // What the user sees.
    QString branch() const { return m_branch; }
    QString period() const { return m_period; }
    bool isNarrow() const;
    bool isLoading() const { return m_loading; }
    int loadsStarted() const { return m_loadsStarted; }
    // A card's amount by its title ("Cash In" ... "Bank / UPI Balance").
    QString cardAmount(const QString &title) const;
    int movementCount() const;
    QString movementMainLine(int row) const;
    QString movementDetailLine(int row) const;
    QString movementAmount(int row) const;
    bool movementIsIncoming(int row) const;
    bool movementOffersActions(int row) const;
    bool isEmptyShown() const;
    // The tile's action in the list's viewport coordinates.
    QRect movementActionRect(int row, bool cancel) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFilters(QWidget *content, QVBoxLayout *column);
    void buildActions(QWidget *content, QVBoxLayout *column);
    void buildCards(QWidget *content, QVBoxLayout *column);
    void buildMovementList(QWidget *content, QVBoxLayout *column);
    void wireFilters();
    // A sync notice or uncovering reloads; so does a customer ledger change, after a quiet spell.
    void wireReloads(OfflineSyncController *sync);
    void scheduleReceiptRefresh();
    void showFigures();
    void reloadList();
    void updatePeriodTotals();
    void applyWidth();
    QVariantMap movementRow(int row) const;
    // Pushes `page`; runs `onTrue` when it closes with true.
    void open(QWidget *page, std::function<void()> onTrue, bool reloadAlways = false);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    AccountMovementLoader *m_loader = nullptr;
    LiveDataRefreshState *m_live = nullptr;
    QTimer *m_receiptTimer = nullptr;
    quint64 m_ledgerListener = 0;

    QString m_branch;
    QString m_period = QStringLiteral("Month");
    bool m_loading = false;
    bool m_loaded = false;
    int m_loadsStarted = 0;
    AccountMovementStore::Balances m_balances;
    AccountMovementStore::Totals m_totals;

    LoadState *m_body = nullptr;
    QComboBox *m_branchBox = nullptr;
    QComboBox *m_periodBox = nullptr;
    WrapLayout *m_buttons = nullptr;
    QGridLayout *m_cards = nullptr;
    QList<QWidget *> m_cardWidgets;
    QHash<QString, QLabel *> m_cardAmounts;
    QList<QLabel *> m_cardNotes;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    PagedTableModel *m_model = nullptr;
    MovementTileDelegate *m_delegate = nullptr;
};

} // namespace erp
