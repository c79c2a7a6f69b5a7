#pragma once

#include "database/accounts/expense_history_store.h"
#include "models/accounts/expense_history_rules.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace erp {

class Database;
class CardListDelegate;
class FileDialogs;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class PagedTableModel;
class PrintDialogService;
class SessionContext;

// "Expense History": every expense the accounts know of (general, counter
// and site-fund), narrowed by branch, period, category and "Show cancelled",
// under a total card and one card per category. The totals cover the
// branch and period's active rows of every category; the list shows the
// narrowed rows, read a page at a time. Read-only; its three report buttons
// print the report, save it as a PDF or as a workbook.
class ExpenseHistoryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 700;
    static constexpr int kPageSize = 50;

    ExpenseHistoryPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                       QWidget *parent = nullptr);
    ~ExpenseHistoryPage() override;

    void becameCurrent() override;

    // The platform services; the system's own until a test sets others.
    void setPrintDialog(PrintDialogService *dialog) { m_printDialog = dialog; }
    void setFileDialogs(FileDialogs *dialogs) { m_fileDialogs = dialogs; }

    // Reads the figures and the first page again (Refresh, live reloads).
    void load();
    void setBranch(const QString &branch);
    void setPeriod(const QString &period);
    void setCategory(const QString &category);
    void setShowCancelled(bool show);
    // The date picker for the custom from-date (isFrom) or to-date.
    void pickCustomDate(bool isFrom);
    void exportExcel();
    void saveReportPdf();
    void printReport();

    // What the user sees.
    const ExpenseHistoryFilter &filter() const { return m_filter; }
    const ExpenseHistoryStore::Figures &figures() const { return m_figures; }
    qint64 shownCount() const { return m_figures.shownCount; }
    QString reportFilterLabel() const { return ExpenseHistoryRules::filterLabel(m_filter); }
    bool isCompact() const { return m_compact; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct SaveSpec {
        QString dialogTitle;
        const char *fileName;
        QString typeLabel;
        QString extension;
        QString done;
        QString failure;
    };
    QWidget *buildBody();
    void buildFilters(QWidget *content, QVBoxLayout *column);
    void buildReportActions(QWidget *content, QVBoxLayout *column);
    void buildTotalCard(QWidget *content, QVBoxLayout *column);
    void buildHistoryList(QWidget *content, QVBoxLayout *column);
    void wireFilters();
    void saveReport(const SaveSpec &spec, const std::function<QByteArray()> &build);
    void refreshFigures();
    void showFigures();
    void applyWidth();
    void placeCategoryCards();
    ExpenseHistoryFilter currentFilter() const;
    FileDialogs &fileDialogs();
    PrintDialogService &printDialog();

    SessionContext &m_session;
    Database &m_database;
    ExpenseHistoryStore m_store;
    LiveDataRefreshState *m_live = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    std::unique_ptr<PrintDialogService> m_systemPrint;
    std::unique_ptr<FileDialogs> m_systemFiles;

    ExpenseHistoryFilter m_filter;
    ExpenseHistoryStore::Figures m_figures;
    bool m_loaded = false;
    bool m_compact = false;

    LoadState *m_body = nullptr;
    QGridLayout *m_filterGrid = nullptr;
    QComboBox *m_branchBox = nullptr;
    QComboBox *m_periodBox = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QCheckBox *m_cancelledBox = nullptr;
    QWidget *m_customRow = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QLabel *m_totalAmount = nullptr;
    QLabel *m_activeCount = nullptr;
    QGridLayout *m_categoryGrid = nullptr;
    QList<QWidget *> m_categoryCards;
    QLabel *m_count = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    PagedTableModel *m_model = nullptr;
    CardListDelegate *m_delegate = nullptr;
};

} // namespace erp
