/*
 * Registers the document fonts with Qt from one folder and builds QFont objects that ask for them
 * by family name. A call to font() goes through families(), which takes the current folder and
 * registers its files only if that folder has no entry yet. The override and the family lists are
 * function-local statics, built on first use and shared by the whole program.
 */
#include "services/printing/pdf_fonts.h"

#include "utils/erp_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

namespace erp {

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

// Registered families by folder, so each folder's files are added once.
QHash<QString, QStringList> &registered()
{
    static QHash<QString, QStringList> families;
    return families;
}

// The result follows the order of fileNames(), which is what makes the first file's family the
// preferred one.
QStringList registerFolder(const QString &folder)
{
    QStringList families;
    for (const QString &file : PdfFonts::fileNames()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo(path).isFile())
            throw StateError(QStringLiteral("The font file %1 is missing from %2. Reinstall the program.")
                                 .arg(file, QDir::toNativeSeparators(folder)));
        // Qt answers -1 for a file it cannot load, and that ends in the same error as a file
        // giving no family.
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList added = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (added.isEmpty())
            throw StateError(QStringLiteral("The font file %1 in %2 could not be read. Reinstall the program.")
                                 .arg(file, QDir::toNativeSeparators(folder)));
        for (const QString &family : added) {
            // Regular and bold files can carry the same family name, which is listed once.
            if (!families.contains(family))
                families << family;
        }
    }
    return families;
}

} // namespace

QStringList PdfFonts::fileNames()
{
    return {QStringLiteral("NotoSans-Regular.ttf"), QStringLiteral("NotoSans-Bold.ttf"),
            QStringLiteral("NotoSansTamil-Regular.ttf"), QStringLiteral("NotoSansTamil-Bold.ttf")};
}

QString PdfFonts::fontFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/fonts"));
}

void PdfFonts::setFontFolder(const QString &folder)
{
    // Takes effect at the next families() call; fonts registered from an earlier folder stay
    // registered.
    folderOverride() = folder;
}

QStringList PdfFonts::families()
{
    const QString folder = fontFolder();
    auto it = registered().constFind(folder);
    // If registerFolder throws, nothing is stored for the folder, so the next call tries it again.
    if (it == registered().cend())
        it = registered().insert(folder, registerFolder(folder));
    return it.value();
}

QFont PdfFonts::font(int points, bool bold)
{
    QFont font;
    font.setFamilies(families());
    font.setPixelSize(points);
    font.setBold(bold);
    // Unhinted outlines measure the same on the PDF writer and on a printer.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace erp
