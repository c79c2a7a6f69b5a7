#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace erp {

// The pages of a printed job card: centred letterhead lines, a title box,
// bordered boxes of labelled values and a row of signature boxes, laid
// out top to bottom on A4 with the footer at the foot of the last page.
// Content taller than a page continues on the next one; a large box whose
// text does not fit is split between lines, never clipped.
class ServiceJobCardLayout {
public:
    void addCentredLine(const QString &text, const QFont &font, qreal gapBefore = 0);
    void addTitleBox(const QString &title, qreal gapBefore, qreal gapAfter);
    void addRule(qreal gapAfter);
    void addSectionTitle(const QString &title);
    void addSingleBox(const QString &label, const QString &value);
    void addTwoColumnBox(const QString &leftLabel, const QString &leftValue, const QString &rightLabel,
                         const QString &rightValue);
    void addLargeBox(const QString &label, const QString &value);
    void addSignatureRow(const QString &left, const QString &right, qreal gapBefore);
    void setFooter(const QString &footer);

    // Draws every page; returns the number of pages.
    int render(QPagedPaintDevice &device) const;

private:
    enum class Kind { line, title, rule, section, single, twoColumn, large, signatures };
    struct Block {
        Kind kind;
        QStringList texts;
        QFont font;
        qreal gapBefore = 0;
        qreal gapAfter = 0;
    };
    struct Placed {
        qsizetype block;
        qreal top;
        qreal height;
        QString value; // a large box's part of its text
    };

    QList<QList<Placed>> plan() const;
    qreal height(const Block &block, const QString &largeValue = QString()) const;
    void draw(QPainter &painter, const Block &block, const Placed &placed) const;

    QList<Block> m_blocks;
    QString m_footer;
};

} // namespace erp
