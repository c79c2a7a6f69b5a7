#include "services/printing/a4_landscape_report.h"

#include "pdf_probe.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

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
