#include "services/printing/pdf_glyph_batch.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>

namespace erp {

namespace {

// Texts shaped in one layout are joined by spaces up to about this many
// characters: few layouts, yet each line stays short.
constexpr qsizetype kJoinedLength = 300;

// A place as the painter keeps it (in 64ths of a unit, cut toward zero),
// counted in 64ths: a whole number.
qreal wholeOf(qreal place)
{
    return static_cast<qreal>(static_cast<int>(place * 64));
}

// Lays the layout's text out as one line, never wrapped, at the origin.
QTextLine layOutOneLine(QTextLayout &layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

} // namespace

void PdfGlyphBatch::shape(int fontKey, const QFont &font, const QStringList &texts)
{
    const QHash<QString, Span> &known = m_shaped[fontKey];
    const Plain &plain = plainOf(fontKey, font);
    QStringList missing;
    QSet<QString> seen;
    qsizetype length = 0;
    for (const QString &text : texts) {
        // A text set from its characters is known at once; only the others
        // wait for a layout, each once.
        if (text.isEmpty() || isPlain(plain, text) || known.contains(text) || seen.contains(text))
            continue;
        seen.insert(text);
        missing.append(text);
        length += text.size() + 1;
        if (length >= kJoinedLength) {
            shapeTogether(fontKey, font, missing);
            missing.clear();
            length = 0;
        }
    }
    if (!missing.isEmpty())
        shapeTogether(fontKey, font, missing);
}

void PdfGlyphBatch::shapeTogether(int fontKey, const QFont &font, const QStringList &texts)
{
    // One line, never wrapped; each text's glyphs are taken from its own
    // characters and moved back by the place its first character starts at.
    QTextLayout layout(texts.join(QLatin1Char(' ')), font);
    layout.setCacheEnabled(true);
    const QTextLine line = layOutOneLine(layout);
    QHash<QString, Span> &known = m_shaped[fontKey];
    int start = 0;
    for (const QString &text : texts) {
        const auto length = static_cast<int>(text.size());
        const QPointF shift(line.cursorToX(start), 0);
        Span span{m_glyphs.size(), 0};
        for (const QGlyphRun &run : layout.glyphRuns(start, length)) {
            const int index = fontIndex(run.rawFont());
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                m_glyphs.append(glyphs.at(g));
                m_places.append(positions.at(g) - shift);
                m_glyphFonts.append(index);
            }
        }
        span.count = m_glyphs.size() - span.first;
        known.insert(text, span);
        start += length + 1;
    }
}

const PdfGlyphBatch::Plain &PdfGlyphBatch::plainOf(int fontKey, const QFont &font)
{
    // A row's cells are in one font: most calls ask for the last one again.
    if (m_lastPlain && m_lastPlainKey == fontKey)
        return *m_lastPlain;
    Plain &plain = m_plain[fontKey];
    m_lastPlainKey = fontKey;
    m_lastPlain = &plain;
    if (plain.ready)
        return plain;
    plain.ready = true;
    // Every ordered pair of the candidates, laid out as one line: a
    // character keeps its place in the plain form only if no pair it is in
    // is kerned, joined or set in another font.
    // No "f": the font joins it with the letter after it.
    const QString candidates = QStringLiteral("0123456789.,-/:&() ABCDEFGHIJKLMNOPQRSTUVWXYZabcdeghijklmnopqrstuvwxyz");
    QString pairs;
    for (const QChar first : candidates) {
        for (const QChar second : candidates)
            pairs.append(first).append(second);
    }
    QTextLayout layout(pairs, font);
    layOutOneLine(layout);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.first().glyphIndexes().size() != pairs.size())
        return plain;
    const QList<quint32> glyphs = runs.first().glyphIndexes();
    const QList<QPointF> positions = runs.first().positions();
    plain.font = fontIndex(runs.first().rawFont());
    plain.baseline = positions.first().y();
    // Each character's advance where it is followed by the first candidate
    // and its glyph; then every pair must sit at the sum of its advances.
    for (qsizetype i = 0; i + 1 < pairs.size(); ++i) {
        const ushort c = pairs.at(i).unicode();
        if (!plain.known.at(c) && pairs.at(i + 1) == candidates.front()) {
            plain.known[c] = true;
            plain.glyphs[c] = glyphs.at(i);
            plain.advances[c] = positions.at(i + 1).x() - positions.at(i).x();
        }
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const ushort c = pairs.at(i).unicode();
        const bool set = glyphs.at(i) == plain.glyphs.at(c) && positions.at(i).y() == plain.baseline;
        if (!set)
            plain.known[c] = false;
        if (i + 1 >= pairs.size())
            continue;
        const qreal distance = positions.at(i + 1).x() - positions.at(i).x();
        const int pair = c * 128 + pairs.at(i + 1).unicode();
        if (distance == plain.advances.at(c) && !plain.adjusted.at(pair))
            continue;
        // A pair is met more than once (within a pair and across two): each
        // time at the same distance, or never trusted.
        if (plain.adjusted.at(pair) && plain.distances.at(pair) != distance)
            plain.unsteady[pair] = true;
        if (!plain.adjusted.at(pair)) {
            plain.adjusted[pair] = true;
            plain.distances[pair] = distance;
        }
    }
    return plain;
}

bool PdfGlyphBatch::isPlain(const Plain &plain, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 128 || !plain.known.at(c))
            return false;
        if (i + 1 < text.size() && text.at(i + 1).unicode() < 128 &&
            plain.unsteady.at(c * 128 + text.at(i + 1).unicode()))
            return false;
    }
    return true;
}

qreal PdfGlyphBatch::setPlain(const Plain &plain, const QString &text, const QPointF *origin)
{
    // Every character of a plain text is in the one font: one run takes it.
    Run *run = nullptr;
    if (origin) {
        if (m_runs.isEmpty() || m_runs.last().font != plain.font)
            m_runs.append(Run{plain.font, {}, {}});
        run = &m_runs.last();
    }
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    qreal x = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        if (run) {
            run->glyphs.append(plain.glyphs.at(c));
            run->positions.append(QPointF(x, plain.baseline) + *origin);
        }
        const int pair = i + 1 < size ? c * 128 + chars[i + 1].unicode() : -1;
        x += pair >= 0 && plain.adjusted.at(pair) ? plain.distances.at(pair) : plain.advances.at(c);
    }
    return x;
}

std::optional<qreal> PdfGlyphBatch::plainAdvance(int fontKey, const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    const Plain &plain = plainOf(fontKey, font);
    if (!isPlain(plain, text))
        return std::nullopt;
    return setPlain(plain, text, nullptr);
}

int PdfGlyphBatch::fontIndex(const QRawFont &font)
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts.at(i) == font)
            return static_cast<int>(i);
    }
    m_fonts.append(font);
    return static_cast<int>(m_fonts.size() - 1);
}

void PdfGlyphBatch::add(int fontKey, const QFont &font, const QString &text, const QPointF &origin)
{
    if (text.isEmpty())
        return;
    // A plain text is set straight from its characters: cheaper than
    // finding it among the page's texts, most of which (amounts, numbers)
    // are met once.
    const Plain &plain = plainOf(fontKey, font);
    if (isPlain(plain, text)) {
        setPlain(plain, text, &origin);
        return;
    }
    addShaped(fontKey, font, text, origin);
}

void PdfGlyphBatch::addLine(int fontKey, const QFont &font, const QString &text, const QPointF &origin)
{
    if (!text.isEmpty())
        addShaped(fontKey, font, text, origin);
}

void PdfGlyphBatch::addShaped(int fontKey, const QFont &font, const QString &text, const QPointF &origin)
{
    auto found = m_shaped[fontKey].constFind(text);
    if (found == m_shaped[fontKey].cend()) {
        shapeTogether(fontKey, font, {text});
        found = m_shaped[fontKey].constFind(text);
    }
    const Span span = found.value();
    for (qsizetype g = span.first; g < span.first + span.count; ++g) {
        if (m_runs.isEmpty() || m_runs.last().font != m_glyphFonts.at(g))
            m_runs.append(Run{m_glyphFonts.at(g), {}, {}});
        Run &run = m_runs.last();
        run.glyphs.append(m_glyphs.at(g));
        run.positions.append(m_places.at(g) + origin);
    }
}

void PdfGlyphBatch::add(int fontKey, const QFont &font, const QStringList &texts, const QList<QPointF> &origins)
{
    shape(fontKey, font, texts);
    for (qsizetype i = 0; i < texts.size() && i < origins.size(); ++i)
        add(fontKey, font, texts.at(i), origins.at(i));
}

void PdfGlyphBatch::draw(QPainter &painter)
{
    // Qt's PDF writer sets every glyph by its distance from the one before,
    // nine digits unless whole, and keeps places to a 64th of a unit: drawn
    // in a font 64 times the size on a painter scaled back, the same places
    // are whole numbers, and each glyph costs a third fewer bytes to write
    // and deflate. Other devices draw at the size itself.
    const bool pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    if (pdf) {
        painter.save();
        painter.scale(1 / kPdfScale, 1 / kPdfScale);
    }
    for (Run &run : m_runs) {
        QGlyphRun glyphs;
        glyphs.setRawFont(pdf ? pdfFont(run.font) : m_fonts.at(run.font));
        glyphs.setGlyphIndexes(run.glyphs);
        if (pdf) {
            for (QPointF &place : run.positions)
                place = QPointF(wholeOf(place.x()), wholeOf(place.y()));
        }
        glyphs.setPositions(run.positions);
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    if (pdf)
        painter.restore();
    m_runs.clear();
}

const QRawFont &PdfGlyphBatch::pdfFont(int index)
{
    while (m_pdfFonts.size() <= index) {
        QRawFont font = m_fonts.at(m_pdfFonts.size());
        font.setPixelSize(font.pixelSize() * kPdfScale);
        m_pdfFonts.append(font);
    }
    return m_pdfFonts.at(index);
}

} // namespace erp
