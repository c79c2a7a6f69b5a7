#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace erp::test {

// Reads PDFs back with poppler-utils, as a reader would see them.
class PdfProbe {
public:
    // False when pdftotext, pdfinfo or pdffonts is not installed.
    static bool available();
    // Writes the bytes to a file in the test's home folder; returns its path.
    static QString save(const QByteArray &pdf, const QString &name = QStringLiteral("document.pdf"));
    static int pageCount(const QString &path);
    // The text of one page (from 1), or of every page when page is 0. With
    // layout the columns of a line stay on one line.
    static QString text(const QString &path, int page = 0, bool layout = false);
    // The text with every run of white space made one blank.
    static QString flat(const QString &text);
    // Each word of one page (from 1) as a reader finds it, with its box in
    // points, in the reader's order.
    struct Word {
        QString text;
        QRectF box;
    };
    static QList<Word> words(const QString &path, int page);
    // pdffonts' table rows: "<name> ... <emb> ..." lines.
    static QStringList fonts(const QString &path);
    // Every page drawn in grey at `dpi` dots per inch; none when pdftoppm
    // is not installed.
    static QList<QImage> pages(const QString &path, int dpi);
};

} // namespace erp::test
