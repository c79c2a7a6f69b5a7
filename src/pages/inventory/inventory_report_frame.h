#pragma once

#include "widgets/stacked_page.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <utility>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace erp {

class AppBar;
class InventoryReportModel;

// What the three inventory reports share on screen: an app bar with "Refresh
// Report", a wrap of summary cards, a search field and a filter drop-down
// (with room for a report's own controls), the "Showing ..." line and a table
// that gives way to a progress indicator while loading and to a grey line
// when nothing is shown. The search and the drop-down re-filter at once.
class InventoryReportFrame : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // Reads the report again and filters it with the current controls; a
    // failure keeps what was shown.
    virtual void loadReport() = 0;
    // Rebuilds the shown rows from the search and the filter.
    virtual void applyFilter() = 0;

    bool isLoading() const { return m_loading; }
    QString countLine() const;
    // A card's value as shown.
    QString cardValue(const QString &label) const;

protected:
    InventoryReportFrame(const QString &objectName, const QString &title, const QString &searchHint,
                         const QString &filterLabel, const QList<std::pair<QString, QString>> &filters,
                         const QString &emptyText, QWidget *parent);

    void addCard(const QString &label, const QString &icon);
    void setCard(const QString &label, const QString &value);
    void setModel(InventoryReportModel *model);
    // Loading state: the table area shows a progress indicator and the
    // refresh button is disabled.
    void setLoading(bool loading);
    // After a filtering: the count line and the table or the empty line.
    void showRows(qint64 shown, const QString &countLine);

    QString searchText() const;
    QString filterCode() const;
    QHBoxLayout *controlRow() const { return m_controls; }
    AppBar *appBar() const { return m_bar; }
    InventoryReportModel *model() const { return m_model; }

private:
    AppBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_cards = nullptr;
    QHash<QString, QLabel *> m_cardValues;
    QLineEdit *m_search = nullptr;
    QComboBox *m_filter = nullptr;
    QHBoxLayout *m_controls = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_body = nullptr;
    QTableView *m_table = nullptr;
    InventoryReportModel *m_model = nullptr;
    bool m_loading = true;
    // The body page a finished load returns to: the empty line at first.
    int m_shownPage = 1;
};

} // namespace erp
