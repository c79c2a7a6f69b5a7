/*
 * Builds a settings card as a push button whose content is a layout of labels rather than the
 * button's own text and icon. The constructor styles the button, fills the row and lets
 * `setTrailing` draw the right-hand mark, which callers can change later. Both size hints come
 * from that layout, so the button follows its content.
 */
#include "pages/settings/settings_tile.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kIconSize = 26;
constexpr int kTrailingSize = 22;

} // namespace

SettingsTile::SettingsTile(const QString &objectName, const QString &iconName, const QString &title,
                           const QString &subtitle, QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    // The selector carries the object name, so the border and hover rule apply to this tile and
    // not to its child labels. The first `arg` call fills %1 to %3 together, and the later ones
    // fill %4 and %5 in turn.
    setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: %4px; "
                                 "text-align: left; } QPushButton#%1:hover { border-color: %5; }")
                      .arg(objectName, ThemePalette::css(ThemeColor::Surface), ThemePalette::css(ThemeColor::Border))
                      .arg(ThemePalette::kCardRadius)
                      .arg(ThemePalette::css(ThemeColor::Primary)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceMedium);
    QLabel *icon = MaterialIcons::label(iconName, ThemePalette::color(ThemeColor::Primary), kIconSize, QString(), this);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    m_title = new QLabel(title, this);
    ThemePalette::applyFont(m_title, ThemeFont::CardHeading, true);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Stretch 1 gives the spare width to the texts, which pushes the trailing icon to the right
    // edge.
    row->addLayout(texts, 1);
    m_trailingIcon = new QLabel(this);
    row->addWidget(m_trailingIcon);
    // The card takes every click, wherever on it the user presses.
    for (QLabel *label : {icon, m_title, m_subtitle, m_trailingIcon})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Needs `m_trailingIcon` to exist already, as `setTrailing` draws straight into it.
    setTrailing(Trailing::Chevron);
    // Grows to the height its wrapped subtitle needs at the width it gets.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize SettingsTile::sizeHint() const
{
    return layout()->totalSizeHint();
}

QSize SettingsTile::minimumSizeHint() const
{
    return layout()->totalMinimumSize();
}

QString SettingsTile::title() const
{
    return m_title->text();
}

QString SettingsTile::subtitle() const
{
    return m_subtitle->text();
}

void SettingsTile::setTrailing(Trailing trailing)
{
    m_trailing = trailing;
    if (trailing == Trailing::None) {
        m_trailingIcon->clear();
        // The empty label keeps its 22 by 22 slot, so the texts have the same width with and
        // without a mark.
        m_trailingIcon->setFixedSize(kTrailingSize, kTrailingSize);
        return;
    }
    const bool check = trailing == Trailing::Check;
    // Drawn for the device pixel ratio at the time of the call, so the icon stays sharp on scaled
    // screens.
    m_trailingIcon->setPixmap(MaterialIcons::pixmap(
        check ? QStringLiteral("check_circle") : QStringLiteral("chevron_right"), kTrailingSize,
        ThemePalette::color(check ? ThemeColor::Success : ThemeColor::TextMuted), devicePixelRatioF()));
    m_trailingIcon->setFixedSize(kTrailingSize, kTrailingSize);
}

} // namespace erp

#include "moc_settings_tile.cpp"
