#pragma once

#include "widgets/reports/report_rows_model.h"
#include "widgets/theme_palette.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QFrame;
class QVBoxLayout;
class QWidget;

namespace erp {

// The display cells every report tab is built of: rupee amounts, summary
// cards in a wrapping row and the report table with its empty text.
class ReportCells {
public:
    static constexpr int kMetricWidth = 235;
    static constexpr int kMetricGap = 8;
    static inline const QString kNoRecords = QStringLiteral("No records for this filter.");

    // "₹" and the lenient number with exactly two decimals ("₹-12.50").
    static QString money(const QVariant &value);
    // A card's figure: money, or without currency a whole number without
    // decimals and any other with two.
    static QString metricText(double value, bool currency);

    struct MetricOptions {
        std::optional<ThemeColor> color;
        bool currency = true;
        QString icon = QStringLiteral("currency_rupee");
        QString subtitle;
    };
    // A summary card ("metricCard", its title in the property "metricTitle",
    // its figure in the child "metricValue").
    static QFrame *metric(const QString &title, double value, const MetricOptions &options, QWidget *parent);
    // The cards in rows that wrap.
    static QWidget *wrapMetrics(const QList<QFrame *> &cards, QWidget *parent);
    // A report table of the given columns and rows of cell texts, or the
    // centred "No records for this filter." when there are no rows.
    static QWidget *table(const QStringList &titles, const QList<QStringList> &rows, QWidget *parent);
    // The same over a model of rows (taken over by the table), or the empty
    // text when it has none.
    static QWidget *table(ReportRowsModel *model, QWidget *parent);
    // A tinted card holding one wrapped sentence (the label named `name`).
    static QFrame *note(const QString &text, const QString &name, QWidget *parent);
    // The warning while returned lines lack their original cost; none
    // without such lines.
    static QFrame *returnCostWarning(qint64 linesWithoutCost, QWidget *parent);
    // A section heading.
    static QWidget *heading(const QString &text, const QString &name, QWidget *parent);

    // A column of the row's value as text, and one of it as money.
    static ReportRowsModel::Column textColumn(const QString &title, const QString &key);
    static ReportRowsModel::Column moneyColumn(const QString &title, const QString &key);
    // A party's balance: its money text and " DUE" when 0 or more, else the
    // money text of its negation and " " with `negativeWord`; the word
    // follows the unrounded value.
    static QString balance(double value, const QString &negativeWord);
    // A tab's content: one column of sections, spaced.
    static QWidget *page(QWidget *parent, QVBoxLayout **layout);
    // The table over the model, named `name`; without rows the empty text
    // keeps its own name.
    static QWidget *namedTable(ReportRowsModel *model, const QString &name, QWidget *parent);
};

} // namespace erp
