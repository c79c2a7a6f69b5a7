/*
 * Runs the poppler command-line tools on PDF files and turns their printed output into page
 * counts, text, word boxes, font rows and images that tests can check. A test first saves its
 * bytes to a file and then passes the returned path to the readers. Each reader starts its own
 * process through one helper, which waits for the tool and records a test failure when it goes
 * wrong. Such a failure does not stop the test: the reader carries on with empty output.
 */
#include "pdf_probe.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace erp::test {

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    // waitForFinished also returns false when the tool never started or ran past 30 seconds. The
    // exit code means something only after a normal exit, so a crash is ruled out first.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool PdfProbe::available()
{
    // pdftoppm is left out of this list because pages() looks for it itself and returns no images
    // without it.
    for (const char *tool : {"pdftotext", "pdfinfo", "pdffonts"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    }
    return true;
}

QString PdfProbe::save(const QByteArray &pdf, const QString &name)
{
    const QString path = QDir(testHome()).filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The file is closed when it goes out of scope, so the
    // bytes are on disk before a tool opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

int PdfProbe::pageCount(const QString &path)
{
    // Multiline mode lets ^ match at the start of the "Pages:" line, which is not the first line
    // pdfinfo prints. Without a match the count is -1, which no real document has.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString PdfProbe::text(const QString &path, int page, bool layout)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        arguments << QStringLiteral("-layout");
    // Page 3 becomes "-f 3 -l 3", the same first and last page.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The "-" sends the text to standard output, where run() reads it, instead of to a file.
    arguments << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), arguments);
}

QList<PdfProbe::Word> PdfProbe::words(const QString &path, int page)
{
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                                                        "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    const QString number = QString::number(page);
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-bbox"),
                              QStringLiteral("-f"), number, QStringLiteral("-l"), number, path, QStringLiteral("-")});
    QList<Word> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QPointF topLeft(found.captured(1).toDouble(), found.captured(2).toDouble());
        const QPointF bottomRight(found.captured(3).toDouble(), found.captured(4).toDouble());
        QString text = found.captured(5);
        // The ampersand goes last: "&amp;lt;" stands for the text "&lt;", and replacing it first
        // would turn that into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({text, QRectF(topLeft, bottomRight)});
    }
    return words;
}

QString PdfProbe::flat(const QString &text)
{
    return text.simplified();
}

QStringList PdfProbe::fonts(const QString &path)
{
    // The first two rows are the column titles and the dashes under them.
    return run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
}

QList<QImage> PdfProbe::pages(const QString &path, int dpi)
{
    QList<QImage> images;
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return images;
    const QString prefix = path + QStringLiteral("-page");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"), path, prefix});
    const QFileInfo info(prefix);
    // pdftoppm numbers the files with as many digits as the last page needs.
    QStringList files =
        QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    // Padded numbers make name order the same as page order, with 02 ahead of 10.
    for (const QString &file : files)
        images.append(QImage(QDir(info.absolutePath()).filePath(file)));
    return images;
}

} // namespace erp::test
