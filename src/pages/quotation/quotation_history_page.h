#pragma once

#include "database/sales/quotation_dashboard_store.h"
#include "widgets/card_list_view.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QHash>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace erp {

class Database;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class PageStack;
class QuotationDashboardModel;
class QuotationDocumentOpener;
class SessionContext;

// "Quotation Dashboard": the branch scope's quotations of one period (today,
// this week, this month, this financial year) with their totals, how many
// became job cards or bills and for how much, a search over number, customer,
// mobile and branch, and the way to each quotation's preview, to the document
// a converted one became and to a new quotation. Reloads itself after sync
// cycles and whenever it is uncovered.
class QuotationHistoryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 650;
    static inline const QStringList kPeriods{QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"),
                                             QStringLiteral("Financial Year")};

    QuotationHistoryPage(SessionContext &session, Database &database, PageStack *stack,
                         OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~QuotationHistoryPage() override;

    void becameCurrent() override;

    // The page's actions.
    QFuture<void> loadQuotations();
    void setPeriod(const QString &period);
    void setKind(const QString &kind);
    void setSearch(const QString &text);
    void openQuotation(int row);
    void openConversion(int row);
    void newQuotation();

    QuotationDocumentOpener *opener() const { return m_opener; }
    QString period() const { return m_period; }
    QString kind() const { return m_kind; }
    QString periodLabel() const;
    bool isCompact() const { return width() < kCompactWidth; }
    const QuotationDashboardStore::Figures &figures() const { return m_figures; }
    QuotationDashboardModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    CardListView *cardList() const { return m_cards; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *showAllButton() const { return m_showAll; }
    QPushButton *newQuotationButton() const { return m_new; }
    QPushButton *periodChip(const QString &period) const { return m_chips.value(period); }
    // "All", "Service", "Sales": the card, and its count, amount and share texts.
    QWidget *summaryCard(const QString &kind) const { return m_cardsByKind.value(kind); }
    QString cardText(const QString &kind) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static CardListDescription cardDescription();
    void buildUi();
    QWidget *buildCard(const QString &kind, const QString &title, const QString &icon, const QString &colour);
    QuotationDashboardStore::Filter filter() const;
    void applyFilter();
    void refreshSummary();
    void refreshResults();
    void layoutCards();
    void showMessage(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QuotationDashboardStore m_store;
    LiveDataRefreshState *m_live = nullptr;
    QuotationDocumentOpener *m_opener = nullptr;
    QuotationDashboardModel *m_model = nullptr;
    QuotationDashboardStore::Figures m_figures;
    QString m_period = QStringLiteral("Month");
    QString m_kind = QStringLiteral("All");
    QString m_searchText;

    QGridLayout *m_cardGrid = nullptr;
    QHash<QString, QWidget *> m_cardsByKind;
    QHash<QString, QLabel *> m_cardCounts;
    QHash<QString, QLabel *> m_cardAmounts;
    QHash<QString, QLabel *> m_cardShares;
    QHash<QString, QPushButton *> m_chips;
    QGridLayout *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_showAll = nullptr;
    QPushButton *m_new = nullptr;
    LoadState *m_results = nullptr;
    QStackedWidget *m_views = nullptr;
    QTableView *m_table = nullptr;
    CardListView *m_cards = nullptr;
};

} // namespace erp
