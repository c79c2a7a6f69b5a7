/*
 * Describes how the cards of the server lists look, as data for the card list's delegate. Each
 * description pairs a reader, which turns a model row into a map of named values, with lines,
 * colours and actions that look those names up. The helpers build the shared pieces, and each
 * public function combines them with the roles of one model. A name used in a line or action must
 * therefore also be listed in the same card's reader.
 */
#include "pages/server/server_cards.h"

#include "pages/server/server_crm_lead_list_model.h"
#include "pages/server/server_job_card_list_model.h"
#include "pages/server/server_record_list_model.h"
#include "widgets/crm_colors.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

using Description = CardListDescription;

// The row of `index` under the names the descriptions read, the first one
// its title; none for a row without a title (the footer).
Description::Reader rolesOf(QList<std::pair<QString, int>> roles)
{
    // The reader keeps its own copy of the key list, since it is called long after this function
    // has returned.
    return [keys = std::move(roles)](const QModelIndex &index) {
        QVariantMap row;
        // Only the first key's role is tested, so the title must stay first and the list must not
        // be empty. An empty but valid title still counts as a card.
        if (!index.data(keys.constFirst().second).isValid())
            return row;
        for (const auto &[key, role] : keys)
            row.insert(key, index.data(role));
        return row;
    };
}

Description::Line bold(const QString &key)
{
    Description::Line line{Description::field(key)};
    line.bold = true;
    return line;
}

// A line in normal weight, in the secondary text colour unless another is given.
Description::Line secondary(const QString &key, ThemeColor colour = ThemeColor::TextSecondary)
{
    return {Description::field(key), Description::themed(colour)};
}

// A lock while `locked` (its colour and tooltip given), else `otherwise`;
// either opens the card.
QList<Description::Action> lockOr(const QString &otherwise, ThemeColor lockColour, const QString &lockTip)
{
    // A row without a "locked" value reads as false and so gets the other symbol.
    const auto locked = [](const QVariantMap &row) { return row.value(QStringLiteral("locked")).toBool(); };
    // The two conditions are exact opposites, so each row shows one of the two symbols and never
    // both.
    return {{Description::kOpen, QStringLiteral("lock"), {}, lockTip, Description::themed(lockColour), locked},
            {Description::kOpen,
             otherwise,
             {},
             {},
             Description::themed(ThemeColor::TextMuted),
             [locked](const QVariantMap &row) { return !locked(row); }}};
}

} // namespace

CardListDescription ServerCards::record()
{
    using Model = ServerRecordListModel;
    CardListDescription card;
    Description::Line title = bold(QStringLiteral("title"));
    // The trailing text belongs to the title line, not to a line of its own, and has its own muted
    // colour.
    title.trailing = Description::field(QStringLiteral("trailing"));
    title.trailingColour = Description::themed(ThemeColor::TextMuted);
    card.lines = {title, secondary(QStringLiteral("subtitle"))};
    card.row = rolesOf({{QStringLiteral("title"), Model::TitleRole},
                        {QStringLiteral("subtitle"), Model::SubtitleRole},
                        {QStringLiteral("trailing"), Model::TrailingRole}});
    return card;
}

CardListDescription ServerCards::jobCard()
{
    using Model = ServerJobCardListModel;
    CardListDescription card;
    card.leading = Description::Leading::Icon;
    card.leadingIcon = QStringLiteral("home_repair_service");
    card.leadingColour = Description::themed(ThemeColor::Accent);
    card.lines = {bold(QStringLiteral("title")), secondary(QStringLiteral("subtitle")),
                  secondary(QStringLiteral("product"), ThemeColor::TextMuted)};
    // Job cards give no tooltip for the lock; leads do.
    card.actions = lockOr(QStringLiteral("arrow_forward_ios"), ThemeColor::Primary, {});
    // "locked" appears in no line but has to be read here, or lockOr() would take every job card
    // for unlocked.
    card.row = rolesOf({{QStringLiteral("title"), Model::TitleRole},
                        {QStringLiteral("subtitle"), Model::SubtitleRole},
                        {QStringLiteral("product"), Model::ProductRole},
                        {QStringLiteral("locked"), Model::LockedRole}});
    return card;
}

CardListDescription ServerCards::crmLead()
{
    using Model = ServerCrmLeadListModel;
    CardListDescription card;
    card.leading = Description::Leading::Letter;
    card.initial = Description::field(QStringLiteral("badge"));
    // Worked out for each row when it is drawn, unlike the fixed accent colour of the job card's
    // icon.
    card.leadingColour = [](const QVariantMap &row) {
        // A lead without a temperature gets a neutral circle.
        const QString temperature = row.value(QStringLiteral("temperature")).toString();
        return temperature.isEmpty() ? ThemePalette::color(ThemeColor::TextMuted) : CrmColors::temperature(temperature);
    };
    card.lines = {bold(QStringLiteral("title")), secondary(QStringLiteral("stage")),
                  secondary(QStringLiteral("contact"))};
    card.actions = lockOr(QStringLiteral("chevron_right"), ThemeColor::Alert, lockedLeadToolTip());
    // "badge" supplies the circle's letter and "temperature" its colour, so the two come from
    // separate roles.
    card.row = rolesOf({{QStringLiteral("title"), Model::TitleRole},
                        {QStringLiteral("stage"), Model::StageRole},
                        {QStringLiteral("contact"), Model::ContactRole},
                        {QStringLiteral("badge"), Model::BadgeRole},
                        {QStringLiteral("temperature"), Model::TemperatureRole},
                        {QStringLiteral("locked"), Model::LockedRole}});
    return card;
}

// Public, so that other code can give the same reason for a locked lead as the card does.
QString ServerCards::lockedLeadToolTip()
{
    return QStringLiteral("Locked after active Sale/Service conversion");
}

} // namespace erp
