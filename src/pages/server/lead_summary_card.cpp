/*
 * Fills a two-column grid once from a lead's JSON, with the name on top and the lines of a fixed
 * table below. The constructor does all the work and keeps only the labels it placed, so a changed
 * lead needs a new card.
 */
#include "pages/server/lead_summary_card.h"

#include "models/server/server_crm_lead_detail.h"
#include "models/server/server_crm_values.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QLabel>

namespace erp {

namespace {

constexpr int kLabelWidth = 130;

struct Line {
    const char *label;
    const char *key;
};

// The order here is the order on screen. Each key serves both as the JSON field and as the end of
// the value label's object name, so renaming one changes both.
constexpr Line kLines[] = {
    {"Lead", "lead_number"},
    {"Mobile", "mobile"},
    {"WhatsApp", "whatsapp"},
    {"Department", "department"},
    {"Status", "status"},
    {"Temperature", "temperature"},
    {"Priority", "priority"},
    {"Expected value", "expected_value"},
    {"Assigned to", "assigned_to"},
    {"Next follow-up", "next_follow_up"},
    {"Next action", "next_action"},
    {"Requirement", "requirement"},
    {"Address", "address"},
    {"Lost reason", "lost_reason"},
    {"Notes", "notes"},
};

} // namespace

LeadSummaryCard::LeadSummaryCard(const nlohmann::ordered_json &lead, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("lead-summary"));
    // The style is built from the object name, so the name has to be set first.
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                             ThemePalette::kSpaceMedium);
    grid->setHorizontalSpacing(ThemePalette::kSpaceMedium);
    grid->setVerticalSpacing(ThemePalette::kSpaceTight);
    grid->setColumnStretch(1, 1);
    auto *name = new QLabel(ServerCrmValues::text(lead, "name"), this);
    name->setObjectName(QStringLiteral("lead-summary-name"));
    // QLabel guesses the format by default and would render a name that looks like HTML as markup;
    // the values below are set to plain text for the same reason.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ThemePalette::applyFont(name, ThemeFont::FormHeading, true);
    grid->addWidget(name, 0, 0, 1, 2);
    const bool lost = ServerCrmLeadDetail::statusOf(lead) == QLatin1String("Lost");
    // Row 0 holds the name, which spans both columns.
    int row = 1;
    for (const Line &line : kLines) {
        const QString key = QString::fromLatin1(line.key);
        // Skipping comes before ++row, so no gap is left: "Notes" sits in row 15 on a Lost lead
        // and in row 14 otherwise.
        if (key == QLatin1String("lost_reason") && !lost)
            continue;
        QString value;
        if (key == QLatin1String("expected_value")) {
            // find() copes with a missing key, which operator[] on a const object does not; a null
            // value is then formatted instead.
            const auto found = lead.find(line.key);
            value = ServerCrmValues::_crmRupees(found == lead.end() ? nlohmann::ordered_json() : *found);
        } else {
            value = ServerCrmValues::text(lead, line.key);
        }
        auto *label = new QLabel(QString::fromLatin1(line.label), this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // One fixed width lets the values start at the same place on each line.
        label->setFixedWidth(kLabelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *shown = new QLabel(value.isEmpty() ? QStringLiteral("-") : value, this);
        shown->setObjectName(QStringLiteral("lead-summary-") + key);
        shown->setTextFormat(Qt::PlainText);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 0);
        grid->addWidget(shown, row, 1);
        m_labels.append(label->text());
        ++row;
    }
}

} // namespace erp

#include "moc_lead_summary_card.cpp"
