#include "services/printing/a4_landscape_report.h"
#include "services/printing/pdf_deflate_level.h"

#include "pdf_probe.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>

using namespace erp;
using erp::test::PdfProbe;

namespace {

// The level zlib's header records (RFC 1950 FLEVEL: 0 for the fastest, 2
// for the default, 3 for the best) of a stream started with deflateInit at
// `level` on this thread.
int recordedLevel(int level)
{
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        return -1;
    QByteArray input(4096, 'a');
    unsigned char output[8192];
    stream.next_in = reinterpret_cast<Bytef *>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output;
    stream.avail_out = sizeof(output);
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out < 2)
        return -1;
    return output[1] >> 6;
}

// The FLEVEL of every deflated stream in a PDF Qt wrote.
QList<int> streamLevels(const QByteArray &pdf)
{
    QList<int> levels;
    const QByteArray opening("stream\n");
    for (qsizetype at = pdf.indexOf(opening); at >= 0; at = pdf.indexOf(opening, at + 1)) {
        // "endstream" holds the opening too.
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        const qsizetype data = at + opening.size();
        if (data + 1 < pdf.size() && static_cast<unsigned char>(pdf.at(data)) == 0x78)
            levels.append(static_cast<unsigned char>(pdf.at(data + 1)) >> 6);
    }
    return levels;
}

} // namespace

// Streams started on a thread in a scope are deflated at the fastest level;
// outside one, and again once it ends (nested or not), at the level asked.
TEST(PdfDeflateLevelTest, OnlyStreamsStartedWithinAScopeOnItsThreadAreFastest)
{
    struct Case {
        const char *when;
        int scopes;
        int asked;
        int recorded;
    };
    const Case cases[] = {
        {"outside a scope, best asked", 0, Z_BEST_COMPRESSION, 3},
        {"outside a scope, default asked", 0, Z_DEFAULT_COMPRESSION, 2},
        {"within a scope, best asked", 1, Z_BEST_COMPRESSION, 0},
        {"within a nested scope, default asked", 2, Z_DEFAULT_COMPRESSION, 0},
    };
    for (const Case &c : cases) {
        std::optional<PdfDeflateLevel::Scope> outer;
        std::optional<PdfDeflateLevel::Scope> inner;
        if (c.scopes > 0)
            outer.emplace();
        if (c.scopes > 1)
            inner.emplace();
        EXPECT_EQ(recordedLevel(c.asked), c.recorded) << c.when;
        inner.reset();
        if (c.scopes > 0) {
            EXPECT_EQ(recordedLevel(c.asked), 0) << c.when << ": the outer scope still holds";
        }
        outer.reset();
        EXPECT_EQ(recordedLevel(c.asked), c.asked == Z_BEST_COMPRESSION ? 3 : 2) << c.when << ", once it ended";
    }
}

// A report's pages are deflated at the fastest level and read back whole.
TEST(PdfDeflateLevelTest, ReportPagesAreDeflatedFastestAndStillRead)
{
    QList<QStringList> rows;
    for (int i = 0; i < 400; ++i)
        rows.append({QStringLiteral("INV-%1").arg(i), QStringLiteral("Rs %1.50").arg(i * 7)});
    A4LandscapeReport::Table table;
    table.title = QStringLiteral("Deflated");
    table.subtitle = QStringLiteral("Every page");
    table.headers = {QStringLiteral("Invoice"), QStringLiteral("Amount")};
    table.rows = rows;
    table.pageNumbers = true;
    const QByteArray pdf = A4LandscapeReport::pdf(table);
    const QList<int> levels = streamLevels(pdf);
    ASSERT_FALSE(levels.isEmpty());
    for (const int level : levels)
        EXPECT_EQ(level, 0);
    // A stream begun after the report on the same thread keeps its level.
    EXPECT_EQ(recordedLevel(Z_BEST_COMPRESSION), 3);
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString path = PdfProbe::save(pdf, QStringLiteral("deflated.pdf"));
    const int pages = PdfProbe::pageCount(path);
    EXPECT_GT(pages, 1);
    const QString last = PdfProbe::flat(PdfProbe::text(path, pages));
    EXPECT_TRUE(last.contains(QStringLiteral("INV-399 Rs 2793.50"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Page %1 of %1").arg(pages))) << last.toStdString();
}
