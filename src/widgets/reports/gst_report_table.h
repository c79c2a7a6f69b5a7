#pragma once

#include "widgets/reports/gst_table_source.h"

#include <QStringList>
#include <QVariantList>
#include <QWidget>

class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

namespace erp {

class GstTableSource;

// A GST report's rows a page at a time (25, 50 or 100 a page) with first,
// previous, next and last buttons. A new rows list starts again at the first
// page and keeps the page size the user chose.
class GstReportTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStartPageSize = 25;
    static inline const QList<int> kPageSizes{25, 50, 100};

    GstReportTable(QStringList columns, QList<QVariantList> rows, QWidget *parent = nullptr);
    // A long list whose rows are made only when their page is shown.
    GstReportTable(QStringList columns, int count, GstTableSource::RowMaker make, QWidget *parent = nullptr);

    // The calling screen hands over a new rows list.
    void setRows(QList<QVariantList> rows);

    GstTableSource *source() const { return m_source; }
    QTableView *view() const { return m_view; }
    QComboBox *pageSizeChoice() const { return m_pageSize; }
    QToolButton *firstButton() const { return m_first; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }
    // "1–25 of 26"
    QString rangeText() const;

private:
    explicit GstReportTable(GstTableSource *source, QWidget *parent);
    QToolButton *pageButton(const QString &icon, const QString &tooltip, const QString &fallback);
    void updateControls();

    GstTableSource *m_source = nullptr;
    QTableView *m_view = nullptr;
    QComboBox *m_pageSize = nullptr;
    QLabel *m_range = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
};

} // namespace erp
