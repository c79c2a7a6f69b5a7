#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace erp {

// Single-line texts of a page gathered and drawn in few glyph runs. Qt's PDF
// writer pays for every run drawn (a text object with its own state, colour
// and matrix) far more than for a glyph, and shaping a text costs a text
// layout: so texts of plain characters (amounts, dates, numbers) are set from
// their characters' glyphs wherever they stand, with no layout, each other
// distinct text is shaped once per font and reused wherever it repeats, and
// the texts gathered are drawn as one run for each stretch of
// glyphs in one font, in the order added (text extraction reads them in that
// order). The glyphs and their places are those a text layout gives.
class PdfGlyphBatch {
public:
    // Shapes those of `texts` not shaped yet in `font` (known by `fontKey`),
    // several texts per text layout.
    void shape(int fontKey, const QFont &font, const QStringList &texts);
    // Adds `text` on one line whose top left is at `origin` (painter units).
    void add(int fontKey, const QFont &font, const QString &text, const QPointF &origin);
    // Adds a text met on many pages in a font few texts use (a report's
    // title): shaped once and reused, without the font's table of plain
    // characters.
    void addLine(int fontKey, const QFont &font, const QString &text, const QPointF &origin);
    // Adds each text at its own origin; the texts are shaped together.
    void add(int fontKey, const QFont &font, const QStringList &texts, const QList<QPointF> &origins);
    // Draws what was added with the painter's pen, then forgets it (the
    // shaped texts stay known).
    void draw(QPainter &painter);
    // The advance of `text` in `font`, as a font's metrics give it, when it
    // is set from its characters' glyphs (it is shaped then); none for a
    // text with other characters.
    std::optional<qreal> plainAdvance(int fontKey, const QFont &font, const QString &text);

private:
    // A laid-out text's glyphs among m_glyphs.
    struct Span {
        qsizetype first = 0;
        qsizetype count = 0;
    };
    struct Run {
        int font = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    // For texts of digits, letters and a few signs (amounts, dates, invoice
    // numbers, GSTINs, most names): each character's glyph and advance as a
    // text layout gives them, and the distance of each pair the font kerns
    // ("T-", "AV"), found once per font from a layout of every pair of them.
    struct Plain {
        bool ready = false;
        int font = 0;
        qreal baseline = 0;
        QList<quint32> glyphs = QList<quint32>(128, 0);
        QList<qreal> advances = QList<qreal>(128, 0);
        QList<bool> known = QList<bool>(128, false);
        // Pairs (first * 128 + second) set otherwise than one after another,
        // with the distance between them; a pair set at more than one
        // distance is unknown, and a text holding it is laid out.
        QList<bool> adjusted = QList<bool>(128 * 128, false);
        QList<qreal> distances = QList<qreal>(128 * 128, 0);
        QList<bool> unsteady = QList<bool>(128 * 128, false);
    };
    void shapeTogether(int fontKey, const QFont &font, const QStringList &texts);
    // Adds `text` from its layout, shaping it the first time.
    void addShaped(int fontKey, const QFont &font, const QString &text, const QPointF &origin);
    // Whether `text` is set from the plain characters alone.
    static bool isPlain(const Plain &plain, const QString &text);
    // Sets a plain text's glyphs on one line whose top left is `origin` (none:
    // only measures it); answers its advance.
    qreal setPlain(const Plain &plain, const QString &text, const QPointF *origin);
    const Plain &plainOf(int fontKey, const QFont &font);
    int fontIndex(const QRawFont &font);
    // The font of m_fonts at `index`, kPdfScale times its size, for a PDF.
    const QRawFont &pdfFont(int index);

    // A 64th of a unit, the painter's finest step, becomes one.
    static constexpr qreal kPdfScale = 64;

    // Every shaped text's glyphs, one after another: index, place from the
    // line's top left, and the font it is drawn in.
    QList<quint32> m_glyphs;
    QList<QPointF> m_places;
    QList<int> m_glyphFonts;
    QHash<int, QHash<QString, Span>> m_shaped;
    QHash<int, Plain> m_plain;
    // The font last asked for (set right after it is looked up or added,
    // so no later insertion has moved it).
    int m_lastPlainKey = 0;
    const Plain *m_lastPlain = nullptr;
    // The fonts glyphs were found in; the runs gathered, in order.
    QList<QRawFont> m_fonts;
    QList<QRawFont> m_pdfFonts;
    QList<Run> m_runs;
};

} // namespace erp
