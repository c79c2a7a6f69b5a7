#include "services/printing/pdf_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace erp {

namespace {

QStringList registerFonts()
{
    static const char *const files[] = {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSansTamil-Regular.ttf",
                                        "NotoSansTamil-Bold.ttf"};
    QStringList families;
    const QStringList folders = PdfFonts::searchFolders();
    for (const char *file : files) {
        for (const QString &folder : folders) {
            const QString path = QDir(folder).filePath(QLatin1String(file));
            if (!QFileInfo::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0)
                continue;
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                if (!families.contains(family))
                    families << family;
            }
            break;
        }
    }
    return families;
}

} // namespace

QStringList PdfFonts::searchFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return {QDir(appDir).filePath(QStringLiteral("data/assets/fonts")),
            QDir(appDir).filePath(QStringLiteral("assets/fonts")),
            QStringLiteral("/usr/share/fonts/truetype/noto")};
}

QStringList PdfFonts::families()
{
    static const QStringList registered = registerFonts();
    return registered;
}

QFont PdfFonts::font(int points, bool bold)
{
    QFont font;
    const QStringList names = families();
    if (!names.isEmpty())
        font.setFamilies(names);
    font.setPixelSize(points);
    font.setBold(bold);
    // Unhinted outlines measure the same on the PDF writer and on a printer.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace erp
