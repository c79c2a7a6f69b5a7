/*
 * Turns icon names into pixmaps, icons, labels and button icons drawn from an installed icon font.
 * The first lookup loads the font and its name table through iconFont(), and later calls share
 * that result. A name resolves to a code point, and 0 stands for a name that was not found.
 * pixmap() and icon() answer a null object in that case, which label() and setButtonIcon() turn
 * into the fallback text.
 */
#include "widgets/material_icons.h"

#include "widgets/material_icon_engine.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>

namespace erp {

namespace {

struct IconFont {
    QString family;
    QHash<QString, char32_t> codepoints;
};

// The package's style sheet variables hold the one name table of the font,
// one `"name": hex,` line per icon.
QHash<QString, char32_t> readCodepoints(const QString &path)
{
    QHash<QString, char32_t> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    // Takes a quoted lower-case name and 4 to 6 hex digits, so `"abc": e001,` stores 0xE001 under
    // abc. Lines of another shape are skipped, and a repeated name keeps its last value.
    static const QRegularExpression line(QStringLiteral("^\\s*\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]{4,6})\\s*,?\\s*$"));
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readLine()));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const uint value = match.captured(2).toUInt(&ok, 16);
        if (ok)
            table.insert(match.captured(1), static_cast<char32_t>(value));
    }
    return table;
}

const IconFont &iconFont()
{
    // Runs once per process, so a failed load is kept and not tried again. A QGuiApplication must
    // exist before the first call, as addApplicationFont needs one.
    static const IconFont font = [] {
        IconFont loaded;
        const int id = QFontDatabase::addApplicationFont(MaterialIcons::fontPath());
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty())
            return loaded;
        loaded.family = families.constFirst();
        loaded.codepoints = readCodepoints(MaterialIcons::codepointsPath());
        return loaded;
    }();
    return font;
}

} // namespace

QString MaterialIcons::fontPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

QString MaterialIcons::codepointsPath()
{
    return QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
}

bool MaterialIcons::isAvailable()
{
    // The family can be set while the table is empty, when the font loads but its name file cannot
    // be read, so both are checked.
    return !iconFont().family.isEmpty() && !iconFont().codepoints.isEmpty();
}

QString MaterialIcons::family()
{
    return iconFont().family;
}

char32_t MaterialIcons::codepoint(const QString &name)
{
    return iconFont().codepoints.value(name, 0);
}

QPixmap MaterialIcons::pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    const char32_t glyph = codepoint(name);
    if (glyph == 0 || size <= 0)
        return {};
    MaterialIconEngine engine(family(), glyph, color);
    return engine.scaledPixmap(QSize(size, size), QIcon::Normal, QIcon::Off, devicePixelRatio);
}

QIcon MaterialIcons::icon(const QString &name, const QColor &color)
{
    const char32_t glyph = codepoint(name);
    if (glyph == 0)
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new MaterialIconEngine(family(), glyph, color));
}

QLabel *MaterialIcons::label(const QString &name, const QColor &color, int size, const QString &fallbackText,
                             QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setAlignment(Qt::AlignCenter);
    // The picture is drawn once, for the parent's pixel ratio at this moment; without a parent the
    // ratio is 1.
    const QPixmap drawn = pixmap(name, size, color, parent ? parent->devicePixelRatioF() : 1.0);
    if (drawn.isNull())
        result->setText(fallbackText);
    else
        result->setPixmap(drawn);
    return result;
}

void MaterialIcons::setButtonIcon(QAbstractButton *button, const QString &name, const QColor &color,
                                  const QString &fallbackText)
{
    const QIcon drawn = icon(name, color);
    if (drawn.isNull()) {
        button->setText(fallbackText);
        return;
    }
    // Text the button already has is left in place.
    button->setIcon(drawn);
}

} // namespace erp
