#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace erp {

// The pages of a return note: text lines that are never split, a gap before
// some of them, and one table whose heading row repeats on every page it
// continues on. The footer carries "page/count", so the pages are planned
// before anything is drawn.
class ReturnNoteLayout {
public:
    struct Line {
        QString text;
        QFont font;
        qreal gapBefore = 0;
    };

    void addLine(const QString &text, const QFont &font, qreal gapBefore = 0);
    // The table goes after the lines added so far, `gapBefore` points below them.
    void setTable(const QStringList &headings, const QList<qreal> &widths, const QList<QStringList> &rows,
                  qreal gapBefore = 0);
    void setFooter(const QString &left);
    // Space around the content on every side, in points (28 unless set).
    void setMargin(qreal points) { m_margin = points; }
    // Without the footer line ("page/count" and the footer text).
    void hideFooter() { m_showFooter = false; }

    // Draws every page; returns the number of pages.
    int render(QPagedPaintDevice &device) const;

private:
    struct Placed;
    QList<QList<Placed>> plan() const;
    qreal contentWidth() const;
    qreal rowHeight(const QStringList &cells, bool heading) const;
    void drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const;

    QList<Line> m_before;
    QList<Line> m_after;
    QStringList m_headings;
    QList<qreal> m_widths;
    QList<QStringList> m_rows;
    bool m_hasTable = false;
    qreal m_tableGap = 0;
    QString m_footer;
    qreal m_margin = 28;
    bool m_showFooter = true;
};

} // namespace erp
