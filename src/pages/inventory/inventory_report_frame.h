#pragma once

#include "pages/inventory/inventory_report_model.h"
#include "utils/row.h"
#include "widgets/stacked_page.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace erp {

class AppBar;
class BackgroundRead;
class Database;
class LoadState;

// What the three inventory reports share on screen: an app bar with "Refresh
// Report", a wrap of summary cards, a search field and a filter drop-down
// (with room for a report's own controls), the "Showing ..." line and a table
// in a LoadState (loading, the table, a grey line when nothing is shown). The
// search and the drop-down re-filter at once. A head taller than a third of
// the page scrolls away as the table scrolls, so the rows take the height.
class InventoryReportFrame : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // Reads the report again and filters it with the current controls; a
    // failure keeps what was shown.
    virtual void loadReport() = 0;
    // Rebuilds the shown rows from the search and the filter.
    virtual void applyFilter() = 0;

    bool isLoading() const;
    QString countLine() const;
    // A card's value as shown.
    QString cardValue(const QString &label) const;
    // True while a report read in the background is still running.
    bool isReadingTotals() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    InventoryReportFrame(const QString &objectName, const QString &title, const QString &searchHint,
                         const QString &filterLabel, const QList<std::pair<QString, QString>> &filters,
                         const QString &emptyText, QWidget *parent);

    void addCard(const QString &label, const QString &icon);
    // A plain line under the controls saying how the figures are reckoned.
    void addNote(const QString &text, const QString &name);
    void setCard(const QString &label, const QString &value);
    void setModel(InventoryReportModel *model);
    // Loading state: the table area shows a progress indicator and the
    // refresh button is disabled.
    void setLoading(bool loading);
    // After a filtering: the count line and the table or the empty line.
    void showRows(qint64 shown, const QString &countLine);

    // A report whose figures and first page are read off the window's thread.
    struct BackgroundReport {
        // What one read brings back: the report's own figures and the first
        // page of the shown rows.
        struct Result {
            std::any figures;
            Rows firstPage;
        };
        // Made on the window's thread with the current controls; runs on the
        // pool. `everything` also reads the figures of the whole report.
        std::function<std::function<Result(Database &connection)>(bool everything)> read;
        // A full load's figures, kept before anything is shown.
        std::function<void(const std::any &figures)> keepWhole;
        // The shown figures, after the first page is in hand.
        std::function<void(const std::any &figures)> show;
        // A page of the shown rows past the first.
        std::function<Rows(int offset, int limit)> page;
        // Leads the red line of a read that failed; what was shown stays.
        QString failure;
    };
    // Sets the table of `titles` (without "#"), its rows none before the
    // first load, the first page as the read brought it, the others through
    // the report's `page`.
    void readInBackground(Database &database, const QStringList &titles, InventoryReportModel::CellOf cellOf,
                          BackgroundReport report);
    // loadReport and applyFilter of a report read in the background: only the
    // newest read is shown, and a filter changed during a full load filters
    // again once it ends.
    void loadInBackground();
    void filterInBackground();

    QString searchText() const;
    QString filterCode() const;
    QHBoxLayout *controlRow() const { return m_controls; }
    AppBar *appBar() const { return m_bar; }
    InventoryReportModel *model() const { return m_model; }

private:
    // Whether the head is tall for the page now, and the table's height to match.
    void fitHead();
    void followTable(int tableScroll);
    void startRead(bool everything);
    Rows shownRows(int offset, int limit);

    AppBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_cards = nullptr;
    QHash<QString, QLabel *> m_cardValues;
    QLineEdit *m_search = nullptr;
    QComboBox *m_filter = nullptr;
    QHBoxLayout *m_controls = nullptr;
    QVBoxLayout *m_notes = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_head = nullptr;
    QScrollArea *m_scroll = nullptr;
    LoadState *m_body = nullptr;
    QTableView *m_table = nullptr;
    InventoryReportModel *m_model = nullptr;
    bool m_tallHead = false;
    // What a finished load returns to: the empty line at first.
    bool m_hasRows = false;

    BackgroundReport m_report;
    BackgroundRead *m_read = nullptr;
    bool m_loaded = false;
    // The controls changed while a full load ran.
    bool m_refilter = false;
    std::optional<Rows> m_firstPage;
};

} // namespace erp
