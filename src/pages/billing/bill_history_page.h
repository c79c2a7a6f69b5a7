#pragma once

#include "database/sales/bill_history_store.h"
#include "widgets/stacked_page.h"

#include <QElapsedTimer>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;
class QToolButton;

namespace erp {

class BackgroundRead;
class CardList;
class CardListView;
struct NavigationContext;
enum class NavigationTarget;
class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class PagedTableModel;
class SessionContext;

// "Invoice Details": every sales bill of the user's branch scope, newest
// first, a page at a time, with the active invoices' figures, six filters, a
// search and the card actions (open, cancel, delete a service invoice). The
// figures and the count are summed in short steps, so the window keeps
// answering on a file of years of bills.
class BillHistoryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // What the page opens; tests hand their own pages.
    using PageFactory = std::function<QWidget *()>;
    using DetailsFactory = std::function<QWidget *(const QVariantMap &bill, const QList<QVariantMap> &items)>;

    static constexpr int kSearchDelayMs = 200;
    static constexpr int kWideLayoutWidth = 650;
    // The longest a summing step may keep the window busy.
    static constexpr int kStepBudgetMs = 15;

    BillHistoryPage(SessionContext &session, Database &database, PageStack *stack,
                    OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~BillHistoryPage() override;

    // The "Invoice" workspace as the dashboard opens it.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    void setBillingPageFactory(PageFactory factory) { m_billingFactory = std::move(factory); }
    void setDetailsPageFactory(DetailsFactory factory) { m_detailsFactory = std::move(factory); }
    // What "Sales Return" opens (the sales return list unless replaced).
    void setSalesReturnFactory(PageFactory factory);

    void becameCurrent() override;

    // Reloads the list and starts summing the figures again.
    void loadBills();
    void changeFilter(const QString &filter);
    void viewBill(const QVariantMap &bill);
    void cancelBillFromHistory(const QVariantMap &bill);
    void deleteServiceInvoiceFromHistory(const QVariantMap &bill);

    // True while the list is read, a search's first page included.
    bool isLoading() const;
    // True while the figures of the latest load are still being summed.
    bool isSummarizing() const { return m_summarizing; }
    const BillHistorySummary &summary() const { return m_summary; }
    const QString &selectedFilter() const { return m_query.filter; }

    // What the user sees, for the screen's tests.
    QString tileValue(int tile) const;
    QString cancelledLine() const;
    QString countLine() const;
    QString emptyText() const;
    bool isEmptyShown() const;
    QPushButton *addInvoiceButton() const { return m_addInvoice; }
    QPushButton *filterButton(const QString &filter) const;
    QToolButton *salesReturnButton() const { return m_salesReturn; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const;
    PagedTableModel *model() const { return m_model; }
    // The card's rectangle in the list's viewport coordinates.
    QRect cardRect(int row) const;

Q_SIGNALS:
    void summaryReady();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildFilters();
    void applyLayoutWidth();
    // A load of the list and its figures; `queryOnly` after a change of
    // the filter or the search, which leaves the tiles as they are.
    void startLoad(bool queryOnly);
    void startSummary();
    // A search reads its first page on the read pool; the newest search's
    // answer alone is shown.
    void startSearch(int generation);
    void showLoaded();
    void summaryStep(int generation);
    void showSummary();
    void showListState();
    void openPage(QWidget *page);
    QList<QVariantMap> fetch(int offset, int limit);
    void onCardAction(const QModelIndex &index, int action);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    BillHistoryStore m_store;
    BillHistoryQuery m_query;
    LiveDataRefreshState *m_live = nullptr;
    PageFactory m_billingFactory;
    DetailsFactory m_detailsFactory;
    PageFactory m_salesReturnFactory;

    int m_loadGeneration = 0;
    bool m_summarizing = false;
    BillHistorySummary m_summary;
    BillHistorySummary m_pending;
    qint64 m_nextTo = 0;
    qint64 m_stepSize = 2000;
    // The tiles of the whole list have been summed at least once.
    bool m_tilesKnown = false;
    // This load counts the filter and search alone.
    bool m_countOnly = false;
    // The search index narrows this search: it is read in one step.
    bool m_oneStep = false;
    // The first page of the search, read on the pool.
    BackgroundRead *m_searchRead = nullptr;
    QList<QVariantMap> m_searchRows;
    bool m_searchReady = false;
    // The search's count, read with its first page when the index narrows it.
    std::optional<qint64> m_searchMatching;

    QLabel *m_tiles[4] = {};
    QLabel *m_cancelled = nullptr;
    QLabel *m_count = nullptr;
    QString m_emptyText;
    QWidget *m_tileGrid = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_addInvoice = nullptr;
    QList<QPushButton *> m_filters;
    QToolButton *m_salesReturn = nullptr;
    QToolButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    QTimer *m_searchTimer = nullptr;
    CardList *m_cards = nullptr;
    CardListView *m_list = nullptr;
    PagedTableModel *m_model = nullptr;
};

} // namespace erp
