#pragma once

#include "models/gst/gst_filing_filter.h"
#include "models/gst/gst_filing_view.h"
#include "models/reports/gst_report_cache.h"

#include <QWidget>

#include <any>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace erp {

class BackgroundRead;
class Database;
class FileDialogs;
class GstFilingFilterBar;
class LoadState;
class PrintDialogService;
struct GstFilingPapers;
class SessionContext;

// "GST Filing Assistant": GST working papers of one branch and filing period
// in six tabs. Each load reads the period's GST bills and purchases with
// their lines (not the four tables whole); a filter change loads again, a tab
// switch only shows what was built. Loads are numbered: a load asked for
// while another waits replaces it, so the last one asked for wins. Every
// figure comes from the memoised derived values of GstFilingView, which the
// read pool computes with the rows; the workbook and the PDF are made there
// too, while the export actions wait disabled under a busy cursor.
class GstFilingPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 700;
    // A failed load reads "Could not load GST data: <error>".
    static inline const QString kLoadWhat = QStringLiteral("GST data");

    static const QStringList &tabTitles();

    GstFilingPage(SessionContext &session, Database &database, QWidget *parent = nullptr);
    ~GstFilingPage() override;

    // What the user does.
    void load();
    void chooseBranch(const QString &branch);
    void choosePeriod(const QString &period);
    void chooseYear(int year);
    void chooseMonth(int month);
    void chooseQuarter(int quarter);
    void pickCustomFrom(const QDate &day);
    void pickCustomTo(const QDate &day);
    void chooseTab(int index);
    void toggleFilters();
    // A GSTR-2B statement read from a file: a new rows list each time; a
    // reload keeps it.
    void setTwoBRows(const GstRows &rows, const QString &fileName);
    // Asks for a GSTR-2B file and imports it; a failed or cancelled import
    // keeps the previous one.
    void import2B();
    // The working papers of the current values; each reports in a snack bar.
    void exportCsv();
    void exportExcel();
    void savePdf();
    void printPdf();
    // Tests answer the dialogs in the user's place.
    void setFileDialogs(FileDialogs *dialogs) { m_fileDialogs = dialogs; }
    void setPrintDialog(PrintDialogService *dialog) { m_printDialog = dialog; }

    // What the user sees.
    bool isLoading() const { return m_loading; }
    // A file is being made for an export or a print.
    bool isExporting() const { return m_exporting; }
    const QString &errorText() const { return m_error; }
    const GstFilingFilter &filter() const { return m_filter; }
    QString filterLabel() const;
    bool isCompact() const { return m_compact; }
    bool filtersShown() const { return m_showFilters; }
    int currentTab() const { return m_tab; }
    const GstRows &twoBRows() const { return m_twoB->rows; }
    const QString &twoBFileName() const { return m_twoBFileName; }
    // The compact export menu works only on a finished, successful load.
    bool exportMenuEnabled() const;
    // The derived values of the current rows and filter.
    GstFilingView &view() { return m_view; }
    // Tab contents built since the page opened (a switch back builds none).
    int tabBuilds() const { return m_builds; }

Q_SIGNALS:
    // A load finished (or failed) and the page shows its result.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void runLoad(int serial);
    // Lets the read pool free the rows and memo a load replaced.
    void retire(std::any shown);
    void filterChanged();
    void chooseCustomDate(bool from);
    void showState();
    void rebuildTabs();
    void showTab();
    void arrange();
    GstFilingPapers papers();
    FileDialogs &fileDialogs();
    PrintDialogService &printDialog();
    using Build = std::function<std::any(const GstFilingPapers &)>;
    // The sales CSV is made at once; a workbook or a PDF on the read pool.
    enum class FileKind { Csv, Workbook, Pdf };
    // Makes a file of the current papers, then hands it to `use` on the
    // window's thread; a failure is told after `leadIn`.
    void buildFile(const QString &leadIn, FileKind kind, Build build, std::function<void(const std::any &)> use);
    void exportFile(const QString &leadIn, const QString &suggestedName, const QString &typeLabel,
                    const QString &extension, FileKind kind,
                    const std::function<QByteArray(const GstFilingPapers &)> &build, const QString &done);
    void setExporting(bool exporting);

    SessionContext &m_session;
    Database &m_database;
    GstReportCache m_cache;
    GstFilingView m_view{m_cache};
    GstFilingFilter m_filter;
    std::shared_ptr<const GstFilingData> m_data = std::make_shared<GstFilingData>();
    std::shared_ptr<const GstTwoBData> m_twoB = std::make_shared<GstTwoBData>();
    QString m_twoBFileName;
    quint64 m_versions = 0;
    int m_loadSerial = 0;
    bool m_loading = true;
    bool m_exporting = false;
    BackgroundRead *m_read = nullptr;
    BackgroundRead *m_exportRead = nullptr;
    QString m_error;
    bool m_showFilters = false;
    bool m_compact = false;
    int m_tab = 0;
    int m_builds = 0;
    QList<bool> m_built;

    QLabel *m_title = nullptr;
    QTabBar *m_tabs = nullptr;
    QScrollArea *m_filterArea = nullptr;
    GstFilingFilterBar *m_filters = nullptr;
    QLabel *m_label = nullptr;
    QToolButton *m_filterToggle = nullptr;
    QWidget *m_actions = nullptr;
    QToolButton *m_exportMenu = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    std::unique_ptr<FileDialogs> m_systemFileDialogs;
    std::unique_ptr<PrintDialogService> m_systemPrintDialog;
    LoadState *m_body = nullptr;
    QStackedWidget *m_tabViews = nullptr;
};

} // namespace erp
