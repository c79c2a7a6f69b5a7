#pragma once

#include "models/purchases/supplier_account_rules.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QHash>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class BackgroundRead;
class CardList;

class AppBar;
class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class PrintDialogService;
class SegmentedChoice;
class SessionContext;

// "Supplier Master": the active suppliers with their purchases, payments and
// due for one period ("Day", "Week", "Month", "Year"), a summary over the
// suppliers the search shows, the add/edit form, and each supplier's ledger.
// A period change reads the grouped figures again; the suppliers stay.
class SupplierPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 650;
    static inline const QStringList kPeriods{QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"),
                                             QStringLiteral("Year")};

    SupplierPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync = nullptr,
                 QWidget *parent = nullptr);
    ~SupplierPage() override;

    void becameCurrent() override;

    // The page's actions.
    QFuture<void> load();
    void setPeriod(const QString &period);
    void openLedger(int row);
    // Adds a supplier with row -1, else edits the visible row.
    void showForm(int row = -1);
    // The print dialog the ledger's payment receipts print through.
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }

    // What the user sees.
    // True while the list or the period's figures are read.
    bool isLoading() const;
    QString period() const { return m_period; }
    int visibleCount() const { return static_cast<int>(m_visible.size()); }
    QVariantMap supplierAt(int row) const;
    SupplierMetrics metricsAt(int row) const;
    SupplierMetrics summary() const { return m_summary; }
    bool isCompact() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    QWidget *buildSummaryCard(const QString &name, const QString &label, const QColor &colour);
    void readFigures();
    void applySearch();
    void refreshView();
    void layoutForWidth();

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    LiveDataRefreshState *m_live = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    BackgroundRead *m_listRead = nullptr;
    BackgroundRead *m_figureRead = nullptr;
    QString m_period = QStringLiteral("Year");
    QList<QVariantMap> m_all;
    QList<QVariantMap> m_visible;
    QHash<qint64, SupplierPeriodSums> m_sums;
    SupplierMetrics m_summary;

    AppBar *m_bar = nullptr;
    QPushButton *m_add = nullptr;
    QLineEdit *m_search = nullptr;
    SegmentedChoice *m_periodSelector = nullptr;
    QList<QWidget *> m_summaryCards;
    QHash<QString, QLabel *> m_summaryLabels;
    CardList *m_cards = nullptr;
    QBoxLayout *m_topRow = nullptr;
    QBoxLayout *m_cardRow = nullptr;
};

} // namespace erp
