#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace erp {

// The fonts printed documents are drawn in: Noto Sans and Noto Sans Bold,
// with Noto Sans Tamil (regular and bold, since names and the business name
// print in bold too) behind them for Tamil text. The build
// copies the font files into the program's "data/assets/fonts" folder; they
// are registered from there once and embedded in every PDF that uses them.
// A missing file is an error, never a quiet fall back to whatever the system
// offers (Tamil would print as boxes and the columns would not fit).
class PdfFonts {
public:
    // The file names, in fallback order.
    static QStringList fileNames();
    // The families to ask for, in fallback order. Throws StateError naming
    // the first font file that is missing from fontFolder().
    static QStringList families();
    // A document font of the given size in points. Sizes are whole points, and
    // documents are drawn with one point as one unit, so the pixel size is the
    // point size on every device. Throws as families().
    static QFont font(int points, bool bold = false);
    // "data/assets/fonts" beside the program, unless another folder was set.
    static QString fontFolder();
    // Reads the fonts from another folder; an empty text goes back to the
    // program's own.
    static void setFontFolder(const QString &folder);
};

} // namespace erp
