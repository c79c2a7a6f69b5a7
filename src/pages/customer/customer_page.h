#pragma once

#include "database/customers/customer_list_store.h"
#include "database/customers/customer_search_index.h"
#include "models/customers/customer.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace erp {

class BackgroundRead;

class CardList;
class CardListView;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class PagedTableModel;
class SessionContext;
class UrlLauncher;
struct NavigationContext;
enum class NavigationTarget;

// "Customers": every customer as a card under a dashboard of the chosen
// period (total billed, collected and still due on that period's bills), a
// search over name, mobile, city, email, GST and WhatsApp numbers, and a
// count of those shown and of those owing. The cards come a page at a time,
// newest customer first. From a card: its details, the form, the ledger, a
// payment, a WhatsApp due reminder and deleting an unused customer. Reloads
// on a period change, after a save or a delete, on return from the ledger or
// payment page, after sync notices and when uncovered.
class CustomerPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QStringList kPeriods{QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"),
                                             QStringLiteral("Year")};
    static constexpr int kCompactWidth = 600;
    static constexpr int kPageSize = 40;
    // Rows of the first due count read in one turn of the event loop.
    static constexpr qint64 kDueStepRows = 25000;

    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    CustomerPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync = nullptr,
                 QWidget *parent = nullptr);
    ~CustomerPage() override;

    void becameCurrent() override;
    void setUrlLauncher(UrlLauncher *launcher) { m_launcher = launcher; }
    // The click-to-chat web link's host.
    void setClickToChatHost(const QString &host) { m_clickToChatHost = host; }

    // What the user does.
    QFuture<void> loadCustomers();
    void setPeriod(const QString &period);
    void selectMetric(const QString &metric);
    void searchCustomers(const QString &text);
    void openAddCustomer();
    void openEditCustomer(const Customer &customer);
    void showCustomerDetails(const Customer &customer);
    void deleteCustomer(const Customer &customer);
    void openCustomerLedger(const Customer &customer);
    void openCustomerPayment(const Customer &customer);
    void openCustomerHistory(const Customer &customer);
    void sendDueWhatsApp(const Customer &customer);
    // The card of a shown row: its action as a click on it asks for.
    void runCardAction(int row, int action);

    // What the page shows.
    bool isLoading() const { return m_loading; }
    QString period() const { return m_period; }
    QString metric() const { return m_metric; }
    const CustomerListStore::PeriodFigures &figures() const { return m_figures; }
    qint64 duePaise(qint64 customerId) const { return m_dueBalances.value(customerId); }
    int oldestDueDays(qint64 customerId);
    int shownCount() const { return static_cast<int>(m_shownIds.size()); }
    // The customer of a shown row (fetched as the list scrolls).
    std::optional<Customer> customerAt(int row) const;
    PagedTableModel *model() const { return m_model; }
    // Narrower than kCompactWidth: the app bar's add action is an icon, the
    // count bar has no add button and the whole page scrolls as one list.
    bool isCompact() const { return m_compact; }

Q_SIGNALS:
    // A load ended and its result (or failure) is on screen.
    void customersLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void placeFab();
    void setCompact(bool compact);
    void arrangeMetricCards(int columns);
    // In the compact layout the card list is as tall as its cards.
    void fitCompactList();
    bool mayFetchMoreCards() const;
    int cardHeight() const;
    // What a load reads off the window's thread.
    struct ListRead {
        CustomerListStore::PeriodFigures figures;
        bool any = false;
        QString search;
        std::shared_ptr<const CustomerSearchIndex> index;
        QList<qint64> found;
    };
    void finishLoad(const QDateTime &now, ListRead read, const QHash<qint64, qint64> &balances);
    void runLoad(int load);
    QWidget *buildHeader();
    QPushButton *metricCard(const QString &metric, const QString &title, QLabel **amount);
    void applyFilter();
    void render();
    QList<QVariantMap> fetchCards(int offset, int limit);
    // The day a due's age is counted to: that of the last load.
    QDateTime dueDaysAt() const;
    void showError(const QString &text);
    void pushAndReload(QWidget *page, bool onlyWhenTrue);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    CustomerListStore m_store;
    BackgroundRead *m_figureRead = nullptr;
    LiveDataRefreshState *m_live = nullptr;
    UrlLauncher *m_launcher = nullptr;
    std::unique_ptr<UrlLauncher> m_systemLauncher;
    QString m_clickToChatHost;

    QString m_period = QStringLiteral("Month");
    QString m_metric = QStringLiteral("total");
    QString m_search;
    bool m_loading = true;
    bool m_anyCustomer = false;
    QDateTime m_loadedAt;
    CustomerListStore::PeriodFigures m_figures;
    QHash<qint64, qint64> m_dueBalances;
    QHash<qint64, int> m_dueDays;
    // Every customer's searched fields as of the last load.
    std::shared_ptr<const CustomerSearchIndex> m_searchIndex = std::make_shared<const CustomerSearchIndex>();
    QList<qint64> m_foundIds;
    QList<qint64> m_shownIds;

    PagedTableModel *m_model = nullptr;
    QHash<QString, QPushButton *> m_chips;
    QHash<QString, QPushButton *> m_metricCards;
    QHash<QString, QLabel *> m_metricAmounts;
    QLabel *m_overview = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QLabel *m_count = nullptr;
    CardList *m_cards = nullptr;
    QPushButton *m_addFirst = nullptr;
    CardListView *m_list = nullptr;
    QPushButton *m_fab = nullptr;
    QPushButton *m_barAdd = nullptr;
    QScrollArea *m_scroller = nullptr;
    QGridLayout *m_metricGrid = nullptr;
    QList<QPushButton *> m_metricOrder;
    int m_metricColumns = 0;
    bool m_compact = false;
};

} // namespace erp
