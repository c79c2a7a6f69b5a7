#pragma once

#include "database/gst/gst_line_reader.h"
#include "database/sqlite/sql_executor.h"
#include "models/gst/gst_filing_rows.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// The GST figures kept in the file per bill (or purchase), HSN/SAC, rate and
// unit: each parent's lines of one code, rate, unit and nil-rated kind summed
// into one row, and a line that a filing check may name kept alone with its
// product's name. The filing reads a period's rows from here instead of every line.
// Lines mark their parent in gst_figures_pending (triggers made by
// GstFiguresSchema); MoneyLedger::settle() settles the marks in the writer's own
// transaction, so a settled file has none: a mark left at commit is a writer
// that skipped the ledger.
class GstFigureLedger {
public:
    enum Kind { Sales = 0, Purchases = 1 };

    explicit GstFigureLedger(SqlExecutor &db);

    static const QString kFigures;
    static const QString kPending;

    // A table of lines and the column naming each line's parent.
    struct LineTable {
        Kind kind;
        QString table;
        QString parent;
    };
    static const QList<LineTable> &lineTables();
    // The kept table's column definitions.
    static QString tableColumns();
    // The name of a line table's trigger for `event` ("ins", "upd", "del").
    static QString triggerName(const QString &table, const char *event);
    // The statement a written line's trigger runs to mark its parent
    // (`row` is NEW or OLD).
    static QString markStatement(const LineTable &lines, const char *row);

    // Whether a line table's triggers are there.
    static bool watched(const SqlReader &reader, const LineTable &lines);
    // Whether the table and every line table's triggers are there (made by
    // GstFiguresSchema).
    static bool complete(const SqlReader &reader);

    // Derives the marked parents' rows again and clears the marks.
    void settle();
    // Derives every row again from the lines.
    void rebuild();

    // Whether a period's rows of `kind` may be read from the kept figures:
    // all there, the lines' table too, none waiting to be settled.
    static bool readable(const SqlReader &reader, Kind kind);
    // Every kept row of the parents `low` to `high`, read ahead of knowing
    // which of them are wanted (on another connection while the parents are
    // read); `lines` then picks from them.
    struct SpanRows {
        qint64 low = 0;
        qint64 high = -1;
        GstLineReader::Read read;
    };
    static SpanRows span(const SqlReader &reader, Kind kind, qint64 low, qint64 high);
    // The kept rows of the parents in `ids` as lines, in the order of each
    // row's first stored line: those of `ahead`'s span from it, the others
    // read.
    static GstLines lines(const SqlReader &reader, Kind kind, const QList<qint64> &ids,
                          const SpanRows *ahead = nullptr);

    // What differs between the kept figures and a recount from the lines, a
    // sentence per kind of difference; empty when they agree.
    static QStringList differences(SqlExecutor &db);

private:
    SqlExecutor &m_db;
};

} // namespace erp
