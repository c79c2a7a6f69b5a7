#pragma once

#include "database/purchases/purchase_bill_store.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QHash>
#include <QWidget>

#include <functional>

class QColor;
class QGridLayout;
class QLabel;
class QListView;
class QPushButton;

namespace erp {

class Database;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class PageStack;
class PagedTableModel;
class PrintDialogService;
class BackgroundRead;
class CardListDelegate;
class SegmentedChoice;
class SessionContext;

// "Purchase Dashboard": the branch scope's purchase bills of one period (of
// every status) a page at a time, three figures over the period's active
// bills, and the ways to view, edit or cancel a bill, to write a new one and
// to the purchase orders, returns and suppliers. A period change reads the
// list and figures again without a spinner or a sync request.
class PurchaseBillDashboardPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kNarrowWidth = 700;
    static constexpr int kPageSize = 50;
    static inline const QStringList kPeriods{QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"),
                                             QStringLiteral("Year")};

    PurchaseBillDashboardPage(SessionContext &session, Database &database, PageStack *stack,
                              OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~PurchaseBillDashboardPage() override;

    void becameCurrent() override;

    // The page's actions.
    QFuture<void> load();
    void setPeriod(const QString &period);
    void viewBill(int row);
    void editBill(int row);
    void cancelBill(int row);
    void newBill();
    void openPurchaseOrders();
    void openReturns();
    void openSupplierMaster();

    // The supplier master, once that screen exists; until then its button
    // says it is not available.
    void setSupplierPageFactory(std::function<QWidget *()> factory) { m_supplierFactory = std::move(factory); }
    // The print dialog the purchase orders print through (tests give a double).
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }

    // What the user sees.
    QString period() const { return m_period; }
    bool isLoading() const;
    // Until the newest read of the period's figures has come.
    bool isReading() const;
    const PurchasePeriodFigures &figures() const { return m_figures; }
    int billCount() const;
    QVariantMap billAt(int row) const;
    // Whether the body and the title bar are in their narrow forms.
    bool isNarrow() const { return width() < kNarrowWidth; }
    bool isTitleNarrow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    QWidget *buildTitleBar();
    QWidget *buildFigureCard(const QString &name, const QString &label, const QString &icon, const QColor &colour);
    PurchaseBillPeriodFilter filter() const;
    // -1: a period change, read whatever live load is newest.
    void readFigures(int generation);
    void refreshFigures();
    void refreshResults();
    void layoutForWidth();
    // Draws the bills as cards of the wide or the narrow layout.
    void showCards(bool compact);
    void reloadWhenClosed(QWidget *page, bool onlyAfterSave);
    void showMessage(const QString &text);
    void showError(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    PurchaseBillStore m_store;
    LiveDataRefreshState *m_live = nullptr;
    BackgroundRead *m_read = nullptr;
    PagedTableModel *m_model = nullptr;
    CardListDelegate *m_delegate = nullptr;
    bool m_compact = false;
    PrintDialogService *m_printDialog = nullptr;
    std::function<QWidget *()> m_supplierFactory;
    PurchasePeriodFigures m_figures;
    QString m_period = QStringLiteral("Year");

    QLabel *m_title = nullptr;
    QHash<QString, QPushButton *> m_titleButtons;
    SegmentedChoice *m_periodSelector = nullptr;
    QGridLayout *m_cardGrid = nullptr;
    QList<QWidget *> m_cards;
    QHash<QString, QLabel *> m_figureLabels;
    LoadState *m_results = nullptr;
    QListView *m_list = nullptr;
};

} // namespace erp
