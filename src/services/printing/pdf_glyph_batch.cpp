#include "services/printing/pdf_glyph_batch.h"

#include <QGlyphRun>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>

namespace erp {

namespace {

// Texts shaped in one layout are joined by spaces up to about this many
// characters: few layouts, yet each line stays short.
constexpr qsizetype kJoinedLength = 300;

} // namespace

void PdfGlyphBatch::shape(int fontKey, const QFont &font, const QStringList &texts)
{
    const QHash<QString, Span> &known = m_shaped[fontKey];
    QStringList missing;
    QSet<QString> seen;
    qsizetype length = 0;
    for (const QString &text : texts) {
        if (text.isEmpty() || known.contains(text) || seen.contains(text))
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
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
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
    for (const Run &run : std::as_const(m_runs)) {
        QGlyphRun glyphs;
        glyphs.setRawFont(m_fonts.at(run.font));
        glyphs.setGlyphIndexes(run.glyphs);
        glyphs.setPositions(run.positions);
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    m_runs.clear();
}

} // namespace erp
