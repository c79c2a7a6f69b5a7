#include "services/printing/a4_landscape_report.h"

#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_glyph_batch.h"
#include "services/printing/print_dialog_service.h"
#include "utils/erp_error.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace erp {

namespace {

constexpr qreal kPageWidth = 841.89;
constexpr qreal kPageHeight = 595.28;
constexpr qreal kCellPad = 3;
constexpr qreal kStripPad = 6;
constexpr qreal kBoxWidth = 115;
constexpr qreal kBoxPad = 7;
constexpr qreal kBoxGap = 8;
constexpr qreal kFooterGap = 6;
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

using Kind = A4LandscapeReport::Block::Kind;

// Fonts come in whole pixel sizes, so text is set at twice its point size on
// a painter scaled by one half: 6.5-point cells keep their size. Everything
// is measured in points.
class Fonts {
public:
    static int key(qreal points, bool bold) { return static_cast<int>(std::lround(points * 2)) * 2 + (bold ? 1 : 0); }
    const QFont &font(qreal points, bool bold)
    {
        const int pixels = static_cast<int>(std::lround(points * 2));
        auto found = m_fonts.find(key(points, bold));
        if (found == m_fonts.end()) {
            found = m_fonts.insert(key(points, bold), PdfFonts::font(pixels, bold));
            m_metrics.insert(key(points, bold), QFontMetricsF(*found));
        }
        return *found;
    }
    const QFontMetricsF &metrics(qreal points, bool bold)
    {
        font(points, bold);
        return *m_metrics.find(key(points, bold));
    }
    qreal lineHeight(qreal points, bool bold) { return metrics(points, bold).height() / 2; }
    // Whether the text fits on one line of `width` points. Plain ASCII text
    // is first bounded by the sum of its characters' advances with a margin
    // for kerning, so most cells are never laid out to be measured.
    bool fits(const QString &text, qreal width, qreal points, bool bold)
    {
        QList<qreal> &table = m_ascii[key(points, bold)];
        if (table.isEmpty()) {
            // Printable characters only: a control character is in no font,
            // and asking for one searches every font of the system.
            const QFontMetricsF &measure = metrics(points, bold);
            table.fill(-1, 128);
            for (int c = ' '; c < 127; ++c)
                table[c] = measure.horizontalAdvance(QChar(c));
        }
        qreal bound = 0;
        for (const QChar c : text) {
            if (c.unicode() >= 128 || table.at(c.unicode()) < 0) {
                bound = -1;
                break;
            }
            bound += table.at(c.unicode());
        }
        if (bound >= 0 && bound * 1.05 + 2 <= width * 2)
            return true;
        return advance(text, points, bold) <= width;
    }
    // Registers repeat their dates, classes and amounts: each text is
    // measured once per size.
    qreal advance(const QString &text, qreal points, bool bold)
    {
        QHash<QString, qreal> &known = m_advances[key(points, bold)];
        const auto found = known.constFind(text);
        if (found != known.cend())
            return found.value();
        const qreal measured = metrics(points, bold).horizontalAdvance(text) / 2;
        known.insert(text, measured);
        return measured;
    }
    // The height of text wrapped into `width` points.
    qreal wrappedHeight(const QString &text, qreal width, qreal points, bool bold)
    {
        if (fits(text, width, points, bold))
            return lineHeight(points, bold);
        return metrics(points, bold).boundingRect(QRectF(0, 0, width * 2, 1e6), kTextFlags, text).height() / 2;
    }

private:
    QHash<int, QFont> m_fonts;
    QHash<int, QFontMetricsF> m_metrics;
    QHash<int, QList<qreal>> m_ascii;
    QHash<int, QHash<QString, qreal>> m_advances;
};

// Draws in points on a painter already scaled to points.
class Canvas {
public:
    Canvas(QPainter &painter, Fonts &fonts) : m_painter(painter), m_fonts(fonts) {}

    void text(const QRectF &rect, const QString &text, qreal points, bool bold,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, const QColor &color = Qt::black)
    {
        if (text.isEmpty())
            return;
        // One black line that fits joins the page's glyph runs: a page's
        // title and period repeat on every page, and are shaped once.
        // One against the right edge (a page's number) stands its advance
        // from the edge, as a text layout puts it.
        const bool left = alignment == (Qt::AlignLeft | Qt::AlignTop);
        const bool right = alignment == (Qt::AlignRight | Qt::AlignTop);
        if ((left || right) && color == Qt::black && m_fonts.fits(text, rect.width(), points, bold)) {
            const qreal x =
                left ? rect.x() * 2
                     : rect.x() * 2 + (rect.width() * 2 - m_fonts.metrics(points, bold).horizontalAdvance(text));
            m_glyphs.addLine(m_fonts.key(points, bold), m_fonts.font(points, bold), text, QPointF(x, rect.y() * 2));
            return;
        }
        // Anything else is drawn at once, after what was gathered before it.
        flush();
        m_painter.save();
        m_painter.scale(0.5, 0.5);
        m_painter.setFont(m_fonts.font(points, bold));
        m_painter.setPen(color);
        const QRectF doubled(rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2);
        // One line that fits is set at a point, without a text layout.
        if (alignment == (Qt::AlignLeft | Qt::AlignTop) && m_fonts.fits(text, rect.width(), points, bold)) {
            m_painter.drawText(QPointF(doubled.x(), doubled.y() + m_fonts.metrics(points, bold).ascent()), text);
        } else {
            m_painter.drawText(doubled, static_cast<int>(alignment) | kTextFlags, text);
        }
        m_painter.restore();
    }
    // The cells of one row, each on one line from its left edge (points),
    // gathered for the page (see flush).
    void cells(const QList<qreal> &lefts, qreal top, const QStringList &texts, qreal points, bool bold)
    {
        const qsizetype count = std::min(texts.size(), lefts.size());
        QList<QPointF> origins;
        origins.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            origins.append(QPointF(lefts.at(i) * 2, top * 2));
        m_glyphs.add(m_fonts.key(points, bold), m_fonts.font(points, bold), texts.mid(0, count), origins);
    }
    // A table row's frame, and the column rules of a run of rows, also
    // gathered for the page.
    void rowFrame(const QRectF &frame, bool shaded)
    {
        if (shaded)
            m_shading.append(frame);
        m_frames.append(frame);
    }
    void rowRule(const QLineF &rule) { m_rules.append(rule); }
    // A cell's advance in points: the glyph batch knows most texts'
    // (amounts among them) from their characters, so they are measured
    // without a text layout.
    qreal advance(const QString &text, qreal points, bool bold)
    {
        if (const std::optional<qreal> plain =
                m_glyphs.plainAdvance(m_fonts.key(points, bold), m_fonts.font(points, bold), text))
            return *plain / 2;
        return m_fonts.advance(text, points, bold);
    }
    // A cell of a row that wraps.
    void wrappedCell(const QRectF &rect, const QString &cell, qreal points, bool bold, Qt::Alignment alignment)
    {
        text(rect, cell, points, bold, alignment);
    }
    // Draws what the rows gathered: shading under rules under text, as each
    // row was drawn, but in a few calls for the whole page (the PDF writer's
    // cost is per call more than per line or glyph). Called before anything
    // else is drawn, so the page's text keeps its order.
    void flush()
    {
        if (!m_shading.isEmpty()) {
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
            m_painter.drawRects(m_shading);
        }
        m_painter.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 0.4));
        m_painter.setBrush(Qt::NoBrush);
        if (!m_frames.isEmpty())
            m_painter.drawRects(m_frames);
        if (!m_rules.isEmpty())
            m_painter.drawLines(m_rules);
        m_painter.save();
        m_painter.scale(0.5, 0.5);
        m_painter.setPen(Qt::black);
        m_glyphs.draw(m_painter);
        m_painter.restore();
        m_shading.clear();
        m_frames.clear();
        m_rules.clear();
    }
    QPainter &painter() { return m_painter; }

private:
    QPainter &m_painter;
    Fonts &m_fonts;
    PdfGlyphBatch m_glyphs;
    QList<QRectF> m_shading;
    QList<QRectF> m_frames;
    QList<QLineF> m_rules;
};

struct Geometry {
    qreal left = 0;
    qreal width = 0;
    QList<qreal> edges(const QList<A4LandscapeReport::Column> &columns) const
    {
        const double total = std::accumulate(columns.begin(), columns.end(), 0.0,
                                             [](double sum, const auto &column) { return sum + column.weight; });
        QList<qreal> list{left};
        for (const auto &column : columns) {
            const double share = total > 0 ? column.weight / total : 1.0 / static_cast<double>(columns.size());
            list.append(list.last() + width * share);
        }
        return list;
    }
};

QStringList titlesOf(const QList<A4LandscapeReport::Column> &columns)
{
    QStringList titles;
    for (const auto &column : columns)
        titles.append(column.title);
    return titles;
}

qreal rowHeight(Fonts &fonts, const QList<qreal> &edges, const QStringList &cells, qreal points, bool bold)
{
    qreal height = fonts.lineHeight(points, bold);
    for (qsizetype i = 0; i < cells.size() && i + 1 < edges.size(); ++i) {
        const qreal room = edges.at(i + 1) - edges.at(i) - 2 * kCellPad;
        height = std::max(height, fonts.wrappedHeight(cells.at(i), room, points, bold));
    }
    return height + 2 * kCellPad;
}

void drawRow(Canvas &canvas, Fonts &fonts, const QList<qreal> &edges, const QList<A4LandscapeReport::Column> &columns,
             const QStringList &cells, qreal y, qreal height, qreal points, bool heading)
{
    const auto right = [&columns](qsizetype i) { return i < columns.size() && columns.at(i).alignRight; };
    canvas.rowFrame(QRectF(edges.first(), y, edges.last() - edges.first(), height), heading);
    // A row of one line's height had every cell fit when it was measured.
    if (height <= fonts.lineHeight(points, heading) + 2 * kCellPad + 0.01) {
        QList<qreal> lefts;
        for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
            lefts.append(right(i) ? edges.at(i + 1) - kCellPad - canvas.advance(cells.value(i), points, heading)
                                  : edges.at(i) + kCellPad);
        }
        canvas.cells(lefts, y + kCellPad, cells, points, heading);
        return;
    }
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        const QRectF cell(edges.at(i) + kCellPad, y + kCellPad, edges.at(i + 1) - edges.at(i) - 2 * kCellPad,
                          height - 2 * kCellPad);
        canvas.wrappedCell(cell, cells.value(i), points, heading,
                           (right(i) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    }
}

// One thing placed on a page: a block, or a row of a table block (row -1
// is the table's heading row).
struct Placed {
    qsizetype block = 0;
    qsizetype row = -1;
    qreal y = 0;
    qreal height = 0;
};

// The bottom of the table part whose heading is `heading` of the page's
// things: its rows follow the heading until the page ends or another block
// starts.
qreal tableBottom(const QList<Placed> &page, qsizetype heading)
{
    const Placed &head = page.at(heading);
    qreal bottom = head.y + head.height;
    for (qsizetype i = heading + 1; i < page.size() && page.at(i).block == head.block && page.at(i).row >= 0; ++i)
        bottom = page.at(i).y + page.at(i).height;
    return bottom;
}

// The rules between the columns of a table part, each one line from its
// heading's top to its last row's bottom: rows abut, so this draws what a
// rule per row would, in a tenth of the PDF writer's work.
void drawRules(Canvas &canvas, const QList<qreal> &edges, qreal top, qreal bottom)
{
    for (qsizetype i = 1; i + 1 < edges.size(); ++i)
        canvas.rowRule(QLineF(QPointF(edges.at(i), top), QPointF(edges.at(i), bottom)));
}

class Flow {
public:
    explicit Flow(const A4LandscapeReport::Document &document) : m_document(document)
    {
        m_geometry = {document.margin, kPageWidth - 2 * document.margin};
        m_top = document.margin;
        for (const auto &block : document.header)
            m_top += blockHeight(block);
        m_bottom = kPageHeight - document.margin -
                   (document.pageNumbers ? m_fonts.lineHeight(document.footerPoints, false) + kFooterGap : 0);
        layOut();
    }

    int pages() const { return static_cast<int>(m_pages.size()); }

    void render(QPagedPaintDevice &device)
    {
        QPainter painter;
        if (!painter.begin(&device))
            throw GeneralError(QStringLiteral("Could not start drawing the report"));
        const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        Canvas canvas(painter, m_fonts);
        for (qsizetype page = 0; page < m_pages.size(); ++page) {
            if (page > 0)
                device.newPage();
            qreal y = m_document.margin;
            for (const auto &block : m_document.header) {
                drawBlock(canvas, block, y);
                y += blockHeight(block);
            }
            if (m_document.pageNumbers) {
                const qreal height = m_fonts.lineHeight(m_document.footerPoints, false);
                canvas.text(QRectF(m_geometry.left, kPageHeight - m_document.margin - height, m_geometry.width, height),
                            QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pages.size()), m_document.footerPoints,
                            false, Qt::AlignRight | Qt::AlignTop);
            }
            for (qsizetype index = 0; index < m_pages.at(page).size(); ++index) {
                const Placed &placed = m_pages.at(page).at(index);
                const auto &block = m_document.body.at(placed.block);
                if (block.kind != Kind::Grid) {
                    canvas.flush();
                    drawBlock(canvas, block, placed.y);
                    continue;
                }
                const QList<qreal> &edges = m_edges.value(placed.block);
                if (placed.row < 0) {
                    drawRules(canvas, edges, placed.y, tableBottom(m_pages.at(page), index));
                    drawRow(canvas, m_fonts, edges, block.columns, titlesOf(block.columns), placed.y, placed.height,
                            block.headingPoints, true);
                } else {
                    drawRow(canvas, m_fonts, edges, block.columns, block.rows.at(placed.row), placed.y, placed.height,
                            block.cellPoints, false);
                }
            }
            canvas.flush();
        }
        painter.end();
    }

private:
    qreal boxHeight() { return 2 * kBoxPad + m_fonts.lineHeight(7, false) + 2 + m_fonts.lineHeight(9, true); }

    qreal blockHeight(const A4LandscapeReport::Block &block)
    {
        switch (block.kind) {
        case Kind::Space:
            return block.height;
        case Kind::Line: {
            const auto &text = block.texts.value(0);
            return m_fonts.wrappedHeight(text.text, m_geometry.width, text.points, text.bold);
        }
        case Kind::Strip: {
            qreal height = 0;
            for (const auto &text : block.texts)
                height = std::max(height, m_fonts.lineHeight(text.points, text.bold));
            return height + 2 * kStripPad;
        }
        case Kind::Boxes: {
            const int perRow = std::max(1, static_cast<int>((m_geometry.width + kBoxGap) / (kBoxWidth + kBoxGap)));
            const auto rows = (block.boxes.size() + perRow - 1) / perRow;
            return static_cast<qreal>(rows) * boxHeight() +
                   static_cast<qreal>(std::max<qsizetype>(0, rows - 1)) * kBoxGap;
        }
        case Kind::Grid:
            break;
        }
        return 0;
    }

    void drawBlock(Canvas &canvas, const A4LandscapeReport::Block &block, qreal y)
    {
        QPainter &painter = canvas.painter();
        const qreal left = m_geometry.left;
        const qreal width = m_geometry.width;
        if (block.kind == Kind::Line) {
            const auto &text = block.texts.value(0);
            canvas.text(QRectF(left, y, width, blockHeight(block)), text.text, text.points, text.bold);
        } else if (block.kind == Kind::Strip) {
            const qreal height = blockHeight(block);
            painter.setPen(QPen(QColor(158, 158, 158), 0.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(left, y, width, height));
            // Spread across the box: first at the left, last at the right.
            const auto count = block.texts.size();
            const qreal inner = width - 2 * kStripPad;
            for (qsizetype i = 0; i < count; ++i) {
                const auto &text = block.texts.at(i);
                Qt::Alignment alignment = i == 0 ? Qt::AlignLeft : (i + 1 == count ? Qt::AlignRight : Qt::AlignHCenter);
                const qreal segment = inner / static_cast<qreal>(count);
                canvas.text(QRectF(left + kStripPad + segment * static_cast<qreal>(i), y + kStripPad, segment,
                                   height - 2 * kStripPad),
                            text.text, text.points, text.bold, alignment | Qt::AlignVCenter);
            }
        } else if (block.kind == Kind::Boxes) {
            qreal x = left;
            for (const auto &box : block.boxes) {
                if (x + kBoxWidth > left + width + 0.01) {
                    x = left;
                    y += boxHeight() + kBoxGap;
                }
                painter.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 0.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(QRectF(x, y, kBoxWidth, boxHeight()), 4, 4);
                const qreal inner = kBoxWidth - 2 * kBoxPad;
                canvas.text(QRectF(x + kBoxPad, y + kBoxPad, inner, m_fonts.lineHeight(7, false)), box.label, 7, false,
                            Qt::AlignLeft | Qt::AlignTop, QColor(0x61, 0x61, 0x61));
                canvas.text(QRectF(x + kBoxPad, y + kBoxPad + m_fonts.lineHeight(7, false) + 2, inner,
                                   m_fonts.lineHeight(9, true)),
                            box.value, 9, true);
                x += kBoxWidth + kBoxGap;
            }
        }
    }

    void newPage(qreal &y)
    {
        m_pages.emplaceBack();
        y = m_top;
    }

    void layOut()
    {
        m_pages.emplaceBack();
        qreal y = m_top;
        for (qsizetype b = 0; b < m_document.body.size(); ++b) {
            const auto &block = m_document.body.at(b);
            if (block.kind != Kind::Grid) {
                const qreal height = blockHeight(block);
                if (block.kind == Kind::Space && y <= m_top && m_pages.size() > 1)
                    continue;
                if (y + height > m_bottom && y > m_top)
                    newPage(y);
                m_pages.last().append({b, -1, y, height});
                y += height;
                continue;
            }
            const QList<qreal> edges = Geometry{m_geometry.left, m_geometry.width * block.share}.edges(block.columns);
            m_edges.insert(b, edges);
            const qreal heading = rowHeight(m_fonts, edges, titlesOf(block.columns), block.headingPoints, true);
            bool headed = false;
            const auto placeHeading = [&] {
                m_pages.last().append({b, -1, y, heading});
                y += heading;
                headed = true;
            };
            if (block.rows.isEmpty()) {
                if (y + heading > m_bottom && y > m_top)
                    newPage(y);
                placeHeading();
                continue;
            }
            for (qsizetype r = 0; r < block.rows.size(); ++r) {
                const qreal height = rowHeight(m_fonts, edges, block.rows.at(r), block.cellPoints, false);
                const qreal needed = height + (headed ? 0 : heading);
                // A row taller than a page still goes on a page of its own.
                if (y + needed > m_bottom && y > m_top) {
                    newPage(y);
                    headed = false;
                }
                if (!headed)
                    placeHeading();
                m_pages.last().append({b, r, y, height});
                y += height;
            }
        }
    }

    const A4LandscapeReport::Document &m_document;
    Fonts m_fonts;
    Geometry m_geometry;
    qreal m_top = 0;
    qreal m_bottom = 0;
    QList<QList<Placed>> m_pages;
    QHash<qsizetype, QList<qreal>> m_edges;
};

A4LandscapeReport::Block textBlock(Kind kind, const QList<A4LandscapeReport::Text> &texts)
{
    A4LandscapeReport::Block block;
    block.kind = kind;
    block.texts = texts;
    return block;
}

} // namespace

A4LandscapeReport::Block A4LandscapeReport::Block::line(const QString &text, qreal points, bool bold)
{
    return textBlock(Kind::Line, {{text, points, bold}});
}

A4LandscapeReport::Block A4LandscapeReport::Block::space(qreal height)
{
    Block block;
    block.height = height;
    return block;
}

A4LandscapeReport::Block A4LandscapeReport::Block::strip(const QList<Text> &texts)
{
    return textBlock(Kind::Strip, texts);
}

A4LandscapeReport::Block A4LandscapeReport::Block::boxRow(const QList<Box> &boxes)
{
    Block block;
    block.kind = Kind::Boxes;
    block.boxes = boxes;
    return block;
}

A4LandscapeReport::Block A4LandscapeReport::Block::grid(const QList<Column> &columns, const QList<QStringList> &rows,
                                                        qreal headingPoints, qreal cellPoints, qreal share)
{
    Block block;
    block.kind = Kind::Grid;
    block.columns = columns;
    block.rows = rows;
    block.headingPoints = headingPoints;
    block.cellPoints = cellPoints;
    block.share = share;
    return block;
}

A4LandscapeReport::Document A4LandscapeReport::document(const Table &table)
{
    Document document;
    document.title = table.title;
    // 2 cm.
    document.margin = 56.69;
    document.pageNumbers = table.pageNumbers;
    document.footerPoints = 10;
    QList<Column> columns;
    for (qsizetype i = 0; i < table.headers.size(); ++i)
        columns.append({table.headers.at(i), table.widths.value(i, 1.0)});
    document.body = {Block::line(table.title, 18, true), Block::space(4), Block::line(table.subtitle, 10),
                     Block::space(10), Block::grid(columns, table.rows, 8, 8)};
    return document;
}

QPageLayout A4LandscapeReport::sheet()
{
    return PrintDialogService::sheet(QPageSize::A4, QPageLayout::Landscape);
}

QByteArray A4LandscapeReport::pdf(const Table &table)
{
    return pdf(document(table));
}

QByteArray A4LandscapeReport::pdf(const Document &document)
{
    return A4PdfWriter::writeLandscape(document.title,
                                       [&document](QPagedPaintDevice &device) { render(device, document); });
}

int A4LandscapeReport::render(QPagedPaintDevice &device, const Table &table)
{
    return render(device, document(table));
}

int A4LandscapeReport::render(QPagedPaintDevice &device, const Document &document)
{
    Flow flow(document);
    flow.render(device);
    return flow.pages();
}

int A4LandscapeReport::pageCount(const Document &document)
{
    return Flow(document).pages();
}

} // namespace erp
