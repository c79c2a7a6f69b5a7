/*
 * Shows the CRM figures as a card of tiles and passes clicks on to callbacks. The constructor
 * builds the tiles once with zero figures, and the tile builders file the figure labels in two
 * maps, m_counts and m_values, under the tile's caption. setSummary() later finds the labels by
 * the same captions and changes their text without rebuilding anything. Captions therefore serve
 * as keys and must match in both places. Count tiles are buttons that report a status or follow-up
 * choice; value tiles show amounts and take no clicks.
 */
#include "pages/crm/crm_dashboard_card.h"

#include "utils/money_text.h"
#include "widgets/crm_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using Tile = CrmColors::Tile;

constexpr int kTileWidth = 120;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Gives "#rrggbb" for use in a style sheet and drops the alpha: red 255, green 87, blue 34 gives
// "#ff5722" however transparent the colour is.
QString rgb(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// The icon, then the label small above the figure; answers the figure.
QLabel *tileBody(QWidget *tile, const QString &icon, const QColor &color, const QString &label,
                 const QString &figureName, const QString &figure)
{
    // The layout goes onto the tile itself, which may be a push button. Its own text stays empty
    // and the labels are drawn on top; a plain QLabel ignores mouse presses, so a click on the
    // figure still reaches the button.
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceSmall,
                               ThemePalette::kSpaceTight);
    layout->addWidget(MaterialIcons::label(icon, color, 20, QString(), tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(label, tile);
    ThemePalette::applyFont(name, ThemeFont::Fine, false);
    auto *value = new QLabel(figure, tile);
    value->setObjectName(figureName);
    texts->addWidget(name);
    texts->addWidget(value);
    // The stretch gives the texts the width left over beside the icon.
    layout->addLayout(texts, 1);
    return value;
}

} // namespace

// The callbacks are kept for the life of the card and invoked at a click without a check, so the
// caller must supply today, total, status and followup.
CrmDashboardCard::CrmDashboardCard(Actions actions, QWidget *parent) : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("crm-dashboard"));
    // The style is built from the object name, so the name has to be set first.
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    layout->setSpacing(ThemePalette::kSpaceTight);

    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("CRM Dashboard"), this);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    heading->addWidget(title);
    heading->addSpacing(ThemePalette::kSpaceWide);
    // This label, the today button and the priority line have no text until the first
    // setSummary().
    m_expected = new QLabel(this);
    m_expected->setObjectName(QStringLiteral("expected-sales"));
    heading->addWidget(m_expected);
    heading->addStretch();
    m_today = new QPushButton(this);
    m_today->setObjectName(QStringLiteral("today-followup-button"));
    m_today->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; "
                                          "padding: 4px 12px; }")
                               .arg(rgb(CrmColors::tile(Tile::DeepOrange)), ThemePalette::css(ThemeColor::OnPrimary)));
    connect(m_today, &QPushButton::clicked, this, [this] { m_actions.today(); });
    heading->addWidget(m_today);
    layout->addLayout(heading);

    auto *counts = new QWidget(this);
    auto *countLayout = new WrapLayout(counts, ThemePalette::kSpaceSmall);
    countLayout->setContentsMargins(0, 0, 0, 0);
    // Makes a click handler for one status. The inner lambda copies the value, because the tile
    // keeps the handler long after the constructor's temporaries are gone.
    auto status = [this](const QString &value) { return [this, value] { m_actions.status(value); }; };
    countLayout->addWidget(countTile(QStringLiteral("Total Leads"), QStringLiteral("groups"), int(Tile::Blue),
                                     [this] { m_actions.total(); }));
    countLayout->addWidget(countTile(QStringLiteral("New"), QStringLiteral("fiber_new"), int(Tile::Indigo),
                                     status(QStringLiteral("New"))));
    countLayout->addWidget(countTile(QStringLiteral("Follow-up"), QStringLiteral("phone_callback"), int(Tile::Orange),
                                     status(QStringLiteral("Follow-up"))));
    countLayout->addWidget(countTile(QStringLiteral("Site Visit"), QStringLiteral("location_on"), int(Tile::Blue),
                                     status(QStringLiteral("Site Visit"))));
    // The caption and the status differ here: "Quotation" names the tile and keys its count, while
    // "Quotation Sent" is what the callback receives.
    countLayout->addWidget(countTile(QStringLiteral("Quotation"), QStringLiteral("request_quote"), int(Tile::Purple),
                                     status(QStringLiteral("Quotation Sent"))));
    countLayout->addWidget(countTile(QStringLiteral("Won"), QStringLiteral("emoji_events"), int(Tile::Green),
                                     status(QStringLiteral("Won"))));
    countLayout->addWidget(
        countTile(QStringLiteral("Lost"), QStringLiteral("cancel"), int(Tile::Red), status(QStringLiteral("Lost"))));
    layout->addWidget(counts);

    layout->addWidget(caption(QStringLiteral("Sales Pipeline"), this));
    auto *values = new QWidget(this);
    auto *valueLayout = new WrapLayout(values, ThemePalette::kSpaceSmall);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    // These captions repeat some of the count tiles' ("Quotation", "Won", "Lost"), which works
    // because amounts have a map of their own.
    valueLayout->addWidget(valueTile(QStringLiteral("Pipeline"), QStringLiteral("trending_up"), int(Tile::Blue)));
    valueLayout->addWidget(valueTile(QStringLiteral("Quotation"), QStringLiteral("request_quote"), int(Tile::Purple)));
    valueLayout->addWidget(valueTile(QStringLiteral("Won"), QStringLiteral("emoji_events"), int(Tile::Green)));
    valueLayout->addWidget(valueTile(QStringLiteral("Lost"), QStringLiteral("cancel"), int(Tile::Red)));
    layout->addWidget(values);

    layout->addWidget(caption(QStringLiteral("Follow-up Work"), this));
    auto *work = new QWidget(this);
    auto *workLayout = new WrapLayout(work, ThemePalette::kSpaceSmall);
    workLayout->setContentsMargins(0, 0, 0, 0);
    // Same pattern as for the statuses, but the value names a period or "Overdue" and goes to the
    // followup callback.
    auto followup = [this](const QString &value) { return [this, value] { m_actions.followup(value); }; };
    workLayout->addWidget(countTile(QStringLiteral("Overdue"), QStringLiteral("warning"), int(Tile::Red),
                                    followup(QStringLiteral("Overdue"))));
    workLayout->addWidget(countTile(QStringLiteral("Tomorrow"), QStringLiteral("event"), int(Tile::Blue),
                                    followup(QStringLiteral("Tomorrow"))));
    workLayout->addWidget(countTile(QStringLiteral("This Week"), QStringLiteral("date_range"), int(Tile::Teal),
                                    followup(QStringLiteral("This Week"))));
    workLayout->addWidget(countTile(QStringLiteral("This Month"), QStringLiteral("calendar_month"),
                                    int(Tile::DeepPurple), followup(QStringLiteral("This Month"))));
    layout->addWidget(work);

    m_priorities = new QLabel(this);
    m_priorities->setObjectName(QStringLiteral("priority-line"));
    layout->addWidget(m_priorities);
}

// Builds a clickable tile and registers its figure under the caption. The status and follow-up
// tiles share m_counts, so a caption used twice would replace the first label there and leave that
// tile at its old figure. `colour` must be a Tile value cast to int, since it is cast straight
// back.
QPushButton *CrmDashboardCard::countTile(const QString &label, const QString &icon, int colour,
                                         std::function<void()> tap)
{
    const QColor color = CrmColors::tile(static_cast<Tile>(colour));
    auto *tile = new QPushButton(this);
    // "Quotation" and the others also name a value tile; the count tile's
    // name says which.
    tile->setObjectName(QStringLiteral("tile-") + label);
    tile->setFixedWidth(kTileWidth);
    // The placeholders go by number, not position: %1 is the border, %3 the normal background and
    // %2 the hover background, though %3 comes earlier in the text. HexArgb keeps the tint's
    // alpha, which rgb() would drop.
    tile->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; background: %3; "
                       "text-align: left; padding: 4px; } QPushButton:hover { background: %2; }")
            .arg(rgb(color), CrmColors::tint(color).name(QColor::HexArgb), ThemePalette::css(ThemeColor::Surface)));
    auto *count = tileBody(tile, icon, color, label, QStringLiteral("count"), QStringLiteral("0"));
    ThemePalette::applyFont(count, ThemeFont::CardHeading, true);
    // A push button takes its size hint from its own text and icon, which are empty here, not from
    // a layout placed on it. Without this minimum the labels could be cut off. It follows
    // applyFont() so that the larger figure is measured.
    tile->setMinimumHeight(tile->layout()->sizeHint().height());
    connect(tile, &QPushButton::clicked, this, [tap = std::move(tap)] { tap(); });
    m_counts.insert(label, count);
    return tile;
}

// Like countTile(), but a plain frame without a handler; the figure goes into m_values.
QWidget *CrmDashboardCard::valueTile(const QString &label, const QString &icon, int colour)
{
    const QColor color = CrmColors::tile(static_cast<Tile>(colour));
    auto *tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("value-") + label);
    // QLabel derives from QFrame, so a bare "QFrame" rule would draw a border around the labels
    // inside as well. The "#name" selector limits it to the tile. The caption becomes part of that
    // selector, so it must not contain a space, unlike "Total Leads" among the count tiles.
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }")
                            .arg(tile->objectName(), rgb(color), CrmColors::tint(color).name(QColor::HexArgb)));
    // A minimum, not a fixed width as on the count tiles, so a long amount can widen the tile.
    // With a wide space of 16 it starts at 120 + 2 * 16 = 152 pixels.
    tile->setMinimumWidth(kTileWidth + ThemePalette::kSpaceWide * 2);
    auto *value = tileBody(tile, icon, color, label, QStringLiteral("amount"), MoneyText::screen(0));
    QFont font = value->font();
    font.setBold(true);
    value->setFont(font);
    m_values.insert(label, value);
    return tile;
}

// Can be called again with new figures, as it replaces texts and leaves the tiles and their
// handlers alone.
void CrmDashboardCard::setSummary(const CrmLeadSummary &s)
{
    m_expected->setText(QStringLiteral("Expected Sales: ") + MoneyText::screen(s.expectedSales));
    m_today->setText(QStringLiteral("Today Follow-up (%1)").arg(s.dueToday));
    // The strings are the captions passed to countTile(). A misspelt one would make the lookup
    // below return a null label and crash on setText(), so rename a tile in both places.
    const std::pair<const char *, qint64> counts[] = {
        {"Total Leads", s.total},
        {"New", s.newLeads},
        {"Follow-up", s.followUp},
        {"Site Visit", s.siteVisit},
        {"Quotation", s.quotationSent},
        {"Won", s.won},
        {"Lost", s.lost},
        {"Overdue", s.overdue},
        {"Tomorrow", s.tomorrow},
        {"This Week", s.thisWeek},
        {"This Month", s.thisMonth},
    };
    for (const auto &[label, count] : counts)
        m_counts.value(QLatin1String(label))->setText(QString::number(count));
    // Amounts are looked up in m_values: with quotationSent 7 and quotationValue 50000, the count
    // tile "Quotation" shows 7 and the value tile "Quotation" shows 50000 as formatted by
    // MoneyText.
    const std::pair<const char *, double> values[] = {
        {"Pipeline", s.pipeline}, {"Quotation", s.quotationValue}, {"Won", s.wonValue}, {"Lost", s.lostValue}};
    for (const auto &[label, value] : values)
        m_values.value(QLatin1String(label))->setText(MoneyText::screen(value));
    // Each arg() fills the lowest placeholder still open, so the calls must keep the order of the
    // words: 2, 5, 9 and 1 read as Urgent 2, High 5, Normal 9, Low 1.
    m_priorities->setText(QStringLiteral("Priority:   Urgent %1   High %2   Normal %3   Low %4")
                              .arg(s.urgent)
                              .arg(s.high)
                              .arg(s.normal)
                              .arg(s.low));
}

} // namespace erp

#include "moc_crm_dashboard_card.cpp"
