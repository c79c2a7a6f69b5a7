#include "services/printing/a4_landscape_report.h"

#include "pdf_probe.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace erp;
using erp::test::PdfProbe;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The left edge (points) of every word on the first page spelt `word`.
QList<double> wordLefts(const QString &path, const QString &word)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression words(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QList<double> lefts;
    for (const QRegularExpressionMatch &match : words.globalMatch(html)) {
        if (match.captured(2) == word)
            lefts.append(match.captured(1).toDouble());
    }
    return lefts;
}

} // namespace

// A table's texts are shaped once and drawn from what was shaped wherever
// they repeat: a text met again in another column, in the bold heading, after
// a cell that wraps or beside Tamil must still print in its own cell.
TEST(A4LandscapeReportTest, RepeatedTextsPrintInTheirOwnCellsAndFonts)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString tamil = u("Murugan \u0BAE\u0BC1\u0BB0\u0BC1\u0B95\u0BA9\u0BCD Stores");
    const QString wraps = QStringLiteral("A description long enough to wrap within its narrow column of the table");
    const QList<QStringList> rows = {
        {tamil, QStringLiteral("A-1"), QStringLiteral("Rs 10.00"), QStringLiteral("Status")},
        {QStringLiteral("Rs 10.00"), QStringLiteral("Status"), QStringLiteral("A-1"), QStringLiteral("Code")},
        {wraps, QStringLiteral("B-2"), QStringLiteral("Rs 20.00"), QStringLiteral("Open")},
        {QStringLiteral("A-1"), QStringLiteral("Rs 10.00"), QStringLiteral("B-2"), tamil},
    };
    A4LandscapeReport::Document document;
    document.title = QStringLiteral("Cells");
    document.body = {A4LandscapeReport::Block::line(QStringLiteral("Cells"), 12, true),
                     A4LandscapeReport::Block::grid({{QStringLiteral("Name"), 1.2},
                                                     {QStringLiteral("Code"), 1},
                                                     {QStringLiteral("Amount"), 1},
                                                     {QStringLiteral("Status"), 1}},
                                                    rows, 8, 8)};
    const QString path = PdfProbe::save(A4LandscapeReport::pdf(document), QStringLiteral("cells.pdf"));
    const QString text = PdfProbe::text(path, 1, true).normalized(QString::NormalizationForm_KC);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Each row's cells on one line, in column order (Tamil is matched by
    // the Latin words around it).
    const QStringList expected = {
        u("^\\s*Name\\s+Code\\s+Amount\\s+Status\\s*$"),
        u("^\\s*Murugan .+ Stores\\s+A-1\\s+Rs 10\\.00\\s+Status\\s*$"),
        u("^\\s*Rs 10\\.00\\s+Status\\s+A-1\\s+Code\\s*$"),
        u("^\\s*A description long.*\\s+B-2\\s+Rs 20\\.00\\s+Open\\s*$"),
        u("^\\s*A-1\\s+Rs 10\\.00\\s+B-2\\s+Murugan .+ Stores\\s*$"),
    };
    for (const QString &pattern : expected) {
        const QRegularExpression row(pattern);
        EXPECT_EQ(lines.filter(row).size(), 1) << pattern.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_TRUE(PdfProbe::flat(text).contains(QStringLiteral("table"))) << "the wrapped cell lost its end";
    // Every cell starts at its column's left edge and padding (the margin
    // is 24 points; the columns share 793.89 points 1.2 : 1 : 1 : 1).
    QList<double> columns;
    for (double left = 24, i = 0; i < 4; left += 793.89 * (i == 0 ? 1.2 : 1) / 4.2, ++i)
        columns.append(left + 3);
    for (const QString &word : {QStringLiteral("A-1"), QStringLiteral("B-2"), QStringLiteral("Rs"),
                                QStringLiteral("Status"), QStringLiteral("Code"), QStringLiteral("Murugan")}) {
        const QList<double> lefts = wordLefts(path, word);
        EXPECT_FALSE(lefts.isEmpty()) << word.toStdString();
        for (double left : lefts) {
            const bool atColumn =
                std::any_of(columns.begin(), columns.end(), [left](double column) { return qAbs(left - column) < 1; });
            EXPECT_TRUE(atColumn) << word.toStdString() << " starts at " << left;
        }
    }
    bool tamilFont = false;
    bool boldFont = false;
    for (const QString &font : PdfProbe::fonts(path)) {
        tamilFont = tamilFont || font.contains(u("NotoSansTamil"));
        boldFont = boldFont || font.startsWith(u("NotoSans-Bold"));
    }
    EXPECT_TRUE(tamilFont) << "the Tamil name is not drawn in the Tamil font";
    EXPECT_TRUE(boldFont) << "the heading is not drawn in bold";
}

namespace {

// Four pixels a point: a rule of 0.4 points is over a pixel and a half wide.
constexpr int kDotsPerInch = 288;
constexpr double kPixelsPerPoint = kDotsPerInch / 72.0;

struct InkRun {
    int top = 0;
    int bottom = 0;
};

// The runs of ink, top to bottom, down the page at `x` points (the pixel
// columns on either side of it count too).
QList<InkRun> inkRuns(const QImage &page, double x)
{
    const int centre = static_cast<int>(std::lround(x * kPixelsPerPoint));
    QList<InkRun> runs;
    bool inside = false;
    for (int y = 0; y < page.height(); ++y) {
        bool ink = false;
        for (int column = centre - 2; column <= centre + 2; ++column)
            ink = ink || qGray(page.pixel(column, y)) < 240;
        if (ink && !inside)
            runs.append({y, y});
        if (ink)
            runs.last().bottom = y;
        inside = ink;
    }
    return runs;
}

// The inner column edges (points) of a table over the text width.
QList<double> innerEdges(const QList<double> &weights)
{
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    QList<double> edges;
    double left = 24;
    for (qsizetype i = 0; i + 1 < weights.size(); ++i) {
        left += 793.89 * weights.at(i) / total;
        edges.append(left);
    }
    return edges;
}

QList<QStringList> numberedRows(const QString &prefix, int count, qsizetype columns)
{
    QList<QStringList> rows;
    for (int r = 0; r < count; ++r) {
        QStringList cells{prefix + QString::number(r + 1)};
        while (cells.size() < columns)
            cells.append(QStringLiteral("Rs %1.00").arg(r * 7));
        rows.append(cells);
    }
    return rows;
}

} // namespace

// The rules between a table's columns run unbroken from its heading's top to
// its last row's bottom on every page the table reaches, and no further: not
// into the space after a table, and not over the next table's rows.
TEST(A4LandscapeReportTest, ColumnRulesRunTheHeightOfEachTablePartAndStopThere)
{
    const QList<double> firstWeights = {1, 1, 1, 1};
    const QList<double> secondWeights = {1.5, 1, 1};
    const auto columns = [](const QList<double> &weights) {
        QList<A4LandscapeReport::Column> list;
        for (const double weight : weights)
            list.append({QStringLiteral("Heading %1").arg(list.size() + 1), weight, !list.isEmpty()});
        return list;
    };
    A4LandscapeReport::Document document;
    document.title = QStringLiteral("Rules");
    document.pageNumbers = false;
    document.body = {
        A4LandscapeReport::Block::grid(columns(firstWeights), numberedRows(QStringLiteral("A-"), 5, 4), 8, 8),
        A4LandscapeReport::Block::space(30),
        A4LandscapeReport::Block::grid(columns(secondWeights), numberedRows(QStringLiteral("B-"), 80, 3), 8, 8)};
    const QString path = PdfProbe::save(A4LandscapeReport::pdf(document), QStringLiteral("rules.pdf"));
    const QList<QImage> pages = PdfProbe::pages(path, kDotsPerInch);
    if (pages.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    ASSERT_GE(pages.size(), 3) << "the second table should reach a third page";

    // Every row's frame ends at the right edge: the frame's side there is one
    // run of ink for each part of a table a page holds.
    const double right = 24 + 793.89;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const QList<InkRun> parts = inkRuns(pages.at(p), right);
        ASSERT_EQ(parts.size(), p == 0 ? 2 : 1);
        for (qsizetype part = 0; part < parts.size(); ++part) {
            const bool first = p == 0 && part == 0;
            for (const double edge : innerEdges(first ? firstWeights : secondWeights)) {
                SCOPED_TRACE("rule at " + std::to_string(edge));
                const QList<InkRun> runs = inkRuns(pages.at(p), edge);
                const bool spans = std::any_of(runs.begin(), runs.end(), [&](const InkRun &run) {
                    return std::abs(run.top - parts.at(part).top) <= 2 &&
                           std::abs(run.bottom - parts.at(part).bottom) <= 2;
                });
                EXPECT_TRUE(spans) << "no rule from " << parts.at(part).top << " to " << parts.at(part).bottom;
            }
        }
    }
    // Under the first table, in the space before the second, no rule runs on.
    const QList<InkRun> frame = inkRuns(pages.first(), right);
    for (const double edge : innerEdges(firstWeights)) {
        for (const InkRun &run : inkRuns(pages.first(), edge))
            EXPECT_FALSE(run.top <= frame.at(0).bottom + 4 && run.bottom > frame.at(0).bottom + 4)
                << "the rule at " << edge << " runs below its table";
    }
}
