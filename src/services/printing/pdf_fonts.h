#pragma once

#include <QFont>
#include <QStringList>

namespace erp {

// The fonts printed documents are drawn in: Noto Sans, with Noto Sans Tamil
// behind it for Tamil names and addresses. The font files are registered with
// the application once and embedded in every PDF that uses them.
class PdfFonts {
public:
    // The families to ask for, in fallback order; empty when no font file was
    // found (the platform's default font is used then).
    static QStringList families();
    // A document font of the given size in points. Sizes are whole points, and
    // documents are drawn with one point as one unit, so the pixel size is the
    // point size on every device.
    static QFont font(int points, bool bold = false);
    // Where the font files are looked for, first match wins: the program's
    // assets folder, then the system's Noto folder.
    static QStringList searchFolders();
};

} // namespace erp
