#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace erp {

// The colours of the program, by the part they play (the palette's table
// follows this order).
enum class ThemeColor {
    Primary,         // selected entries, filled buttons, the current month's bar
    PrimaryLight,    // the other months' bars
    OnPrimary,       // text on a filled colour
    Surface,         // cards and panels
    Border,          // card borders and dividers
    TextSecondary,   // greeting lines, chart labels, notes
    TextMuted,       // captions, helper lines, empty-state lines
    Error,           // field errors, failure snack bars, destructive buttons
    SnackBackground, // an ordinary snack bar
    Success,         // collections
    Danger,          // dues
    Accent,          // job cards
    Alert,           // stock alerts
    WarningTint,     // the password warning card
    WarningBorder,
    InfoTint, // workflow tiles: work in process
    InfoBorder,
    PendingTint, // waiting
    PendingBorder,
    SuccessTint, // ready
    SuccessBorder,
    DoneTint, // delivery / done
    DoneBorder,
    SidebarBackground, // the dark navigation column
    SidebarHover,
    SidebarText,
    SidebarTitle,
    SidebarMuted,
    PrimaryDark, // drawn lock patterns and their selected points
    Background,  // the window behind pages and cards
    TextPrimary, // body text and labels
};

// Type sizes of the program (the palette's table follows this order). Some
// scale the widget's own font (titles stay in step with the platform's type
// size); the rest are fixed sizes in logical pixels.
enum class ThemeFont {
    CardHeading,    // a card's own heading
    DialogTitle,    // dialog and page titles
    SidebarTitle,   // the product name above the sidebar
    SignInTitle,    // the product name on the sign-in card
    FormHeading,    // a form's heading, a placeholder screen's title
    Filter,         // the dashboard's selectors
    Fine,           // a tile's detail line
    DashboardTitle, // "Business Dashboard"
    DashboardTitleCompact,
    MetricValue,    // a metric card's figure
    WorkflowCount,  // a workflow tile's count
    WorkspaceTitle, // the workspace bar's title
    WorkspaceTitleCompact,
    GateTitle, // the company access check's title
};

// One home for the look: colours, type sizes and spacing. Pages take their
// values from here, never from literals of their own.
class ThemePalette {
public:
    // Spacing in logical pixels.
    static constexpr int kSpaceHairline = 2;
    static constexpr int kSpaceTight = 4;
    static constexpr int kSpaceSmall = 8;
    static constexpr int kSpaceMedium = 12;
    static constexpr int kSpaceLarge = 14;
    static constexpr int kSpaceWide = 16;
    static constexpr int kPagePadding = 18;
    static constexpr int kCardRadius = 12;
    // Icons and widths of full-window notices and narrow dialogs.
    static constexpr int kNoticeIconSize = 48;
    static constexpr int kNoticeMaxWidth = 520;
    static constexpr int kNarrowDialogWidth = 420;

    static QColor color(ThemeColor role);
    // "#rrggbb", for style sheets.
    static QString css(ThemeColor role);
    // "color: #rrggbb;", the style sheet of a text in this colour.
    static QString textStyle(ThemeColor role);
    // A rounded, bordered card: "QFrame#<objectName> { ... }".
    static QString cardStyle(const QString &objectName, ThemeColor background = ThemeColor::Surface,
                             ThemeColor border = ThemeColor::Border);
    // The same card for every widget `selector` picks, so that one sheet on a
    // container styles many cards (a sheet of its own on each is parsed
    // again for each).
    static QString cardRule(const QString &selector, ThemeColor background = ThemeColor::Surface,
                            ThemeColor border = ThemeColor::Border);

    // An outlined button for every button `selector` picks: the card's
    // surface, a rounded border and bold text in `outline`, a stronger
    // border with focus, a tint under the pointer.
    static QString outlinedButtonRule(const QString &selector, ThemeColor outline = ThemeColor::Primary);

    // The widget palette of the whole program, built from the colours above,
    // so a dark desktop palette never mixes with the program's light cards.
    static QPalette applicationPalette();
    // Gives the running application that palette on the Fusion style (which
    // draws with the application palette on every desktop).
    static void applyToApplication();

    // `base` at the size of `role`.
    static QFont font(const QFont &base, ThemeFont role);
    // Gives the widget its own font at the size of `role`, bold when asked.
    static void applyFont(QWidget *widget, ThemeFont role, bool bold);
};

} // namespace erp
