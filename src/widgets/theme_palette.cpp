/*
 * Turns colour and font roles into QColors, style sheet text, fonts and the application's palette.
 * Two constant tables, indexed by the enum values, hold the figures. The style sheet helpers go
 * through css() and css() through color(), so a changed table entry reaches them all. Style sheets
 * and palettes are built when asked for, so text already set on a widget keeps its old colours.
 */
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <array>

namespace erp {

namespace {

// In the order of ThemeColor.
constexpr std::array<QRgb, static_cast<std::size_t>(ThemeColor::TextPrimary) + 1> kColors = {
    0x1e88e5, 0xbbdefb, 0xffffff, 0xffffff, 0xe0e6ea, // primary, primary light, on primary, surface, border
    0x607d8b, 0x78909c, 0xc62828, 0x323232,           // secondary text, muted text, error, snack bar
    0x43a047, 0xe53935, 0x8e24aa, 0xfb8c00,           // success, danger, accent, alert
    0xfff8e1, 0xffb300, 0xe3f2fd, 0x90caf9, 0xfff3e0, 0xffcc80, 0xe8f5e9, 0xa5d6a7, 0xf3e5f5, 0xce93d8, // tints
    0x102027, 0x263238, 0xcfd8dc, 0xeceff1, 0x90a4ae, // sidebar: background, hover, text, title, muted
    0x0d47a1,                                         // primary dark
    0xf5f7f9, 0x212121,                               // window background, body text
};

// One entry of the type size table; `scale` decides which of the two fields counts.
struct FontSize {
    // A factor of the widget's own size, or (when 0) a fixed size in logical
    // pixels, the unit every layout size of the screens is given in.
    double scale;
    // Read only when `scale` is 0.
    int pixels;
};

// In the order of ThemeFont.
// clang-format off
constexpr std::array<FontSize, static_cast<std::size_t>(ThemeFont::GateTitle) + 1> kFontSizes = {{
    {1.1, 0}, {1.2, 0}, {1.35, 0}, {1.4, 0}, {1.5, 0}, {0.9, 0}, {0.8, 0}, // scaled: headings, titles, filter, fine
    {0, 28}, {0, 23}, {0, 23}, {0, 24}, {0, 18}, {0, 15},                  // fixed: dashboard, metric, workspace
    {0, 22},                                                               // fixed: access check
}};
// clang-format on

} // namespace

// The role's value is the table index, so enum and table must change together, at the same
// position. The table's length comes from TextPrimary, which therefore has to stay the last role;
// at() throws for an index past the end. The entries carry no alpha, and fromRgb ignores it, so
// the colours are opaque.
QColor ThemePalette::color(ThemeColor role)
{
    return QColor::fromRgb(kColors.at(static_cast<std::size_t>(role)));
}

QString ThemePalette::css(ThemeColor role)
{
    return color(role).name();
}

QString ThemePalette::textStyle(ThemeColor role)
{
    return QStringLiteral("color: %1;").arg(css(role));
}

// Selecting by object name keeps the border off frames nested in the card, QLabels among them,
// since QLabel is a QFrame too.
QString ThemePalette::cardStyle(const QString &objectName, ThemeColor background, ThemeColor border)
{
    return cardRule(QStringLiteral("QFrame#") + objectName, background, border);
}

// The first arg() fills %1 to %3 in one pass and the second puts the radius in %4. With the
// default colours, "QFrame#total" gives a #ffffff background, a 1px #e0e6ea border and a 12px
// radius.
QString ThemePalette::cardRule(const QString &selector, ThemeColor background, ThemeColor border)
{
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(selector, css(background), css(border))
        .arg(kCardRadius);
}

// Border and padding add up to the same box in both states: 1 + 7 and 1 + 15 normally, 2 + 6 and 2
// + 14 with focus, so the button doesn't shift when focused. Change them together. The disabled
// rule comes last to win over the others. `selector` must be a single selector, because the states
// are appended to its end; in a comma-separated list they would reach only the last one.
QString ThemePalette::outlinedButtonRule(const QString &selector, ThemeColor outline)
{
    return QStringLiteral("%1 { background: %2; color: %3; font-weight: bold; border: 1px solid %3; "
                          "border-radius: 6px; padding: 7px 15px; }"
                          "%1:hover { background: %4; }"
                          "%1:focus { border: 2px solid %5; padding: 6px 14px; }"
                          "%1:disabled { color: %6; border-color: %6; }")
        .arg(selector, css(ThemeColor::Surface), css(outline), css(ThemeColor::Background),
             css(ThemeColor::PrimaryDark), css(ThemeColor::TextMuted));
}

QPalette ThemePalette::applicationPalette()
{
    const QColor window = color(ThemeColor::Background);
    const QColor surface = color(ThemeColor::Surface);
    const QColor text = color(ThemeColor::TextPrimary);
    // Light, mid and dark shades derived from the window colour.
    QPalette palette(window, window);
    // Active and inactive windows get the same colours, so nothing changes when a window loses the
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, color(ThemeColor::OnPrimary));
        palette.setColor(group, QPalette::Highlight, color(ThemeColor::Primary));
        palette.setColor(group, QPalette::HighlightedText, color(ThemeColor::OnPrimary));
        palette.setColor(group, QPalette::Link, color(ThemeColor::Primary));
        palette.setColor(group, QPalette::LinkVisited, color(ThemeColor::PrimaryDark));
        palette.setColor(group, QPalette::ToolTipBase, color(ThemeColor::SnackBackground));
        palette.setColor(group, QPalette::ToolTipText, color(ThemeColor::OnPrimary));
        palette.setColor(group, QPalette::PlaceholderText, color(ThemeColor::TextMuted));
    }
    const QColor muted = color(ThemeColor::TextMuted);
    // Disabled fields take the window's colour instead of the white surface, and their text is
    // muted.
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::PlaceholderText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, muted);
    // A selection in a disabled control stays visible, but in the pale border colour, as its text
    // is muted too.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, color(ThemeColor::Border));
    palette.setColor(QPalette::Disabled, QPalette::ToolTipBase, color(ThemeColor::SnackBackground));
    palette.setColor(QPalette::Disabled, QPalette::ToolTipText, color(ThemeColor::OnPrimary));
    return palette;
}

void ThemePalette::applyToApplication()
{
    // Does nothing before the application object exists or when it is not a QApplication, for
    // there are no widgets to style.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return;
    // Some desktop styles draw with colours of their own whatever the palette.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        // create() returns null if the style is not available; the current style then stays. On
        // success the application takes ownership of the new one.
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    // Set after the style, so that a style change can't replace it.
    QApplication::setPalette(applicationPalette());
}

// Fixed roles ignore the base size: DashboardTitle is 28 pixels on any font. Scaled roles keep the
// unit of the base, whose pixelSize() is -1 when it was set in points. DialogTitle turns 13 pixels
// into 16 (15.6 rounded) and 10 points into 12. Family and other attributes stay as in `base`.
QFont ThemePalette::font(const QFont &base, ThemeFont role)
{
    const FontSize size = kFontSizes.at(static_cast<std::size_t>(role));
    QFont result = base;
    if (size.scale <= 0)
        result.setPixelSize(size.pixels);
    else if (base.pixelSize() > 0)
        result.setPixelSize(qRound(base.pixelSize() * size.scale));
    else
        result.setPointSizeF(base.pointSizeF() * size.scale);
    return result;
}

// Scaled roles start from the widget's current font, so each further call scales again:
// DialogTitle takes 10 points to 12, then to 14.4. Apply such a role once per widget.
void ThemePalette::applyFont(QWidget *widget, ThemeFont role, bool bold)
{
    QFont chosen = font(widget->font(), role);
    chosen.setBold(bold);
    widget->setFont(chosen);
}

} // namespace erp
