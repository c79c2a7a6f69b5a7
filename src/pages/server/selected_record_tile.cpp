/*
 * Shows a chosen record as one row: a search icon, two stacked texts and a chevron. The record and
 * the tap action are stored separately; a new record goes through refresh(), which rewrites both
 * labels with the static text helpers, and title() and subtitle() read back what the labels hold.
 * Mouse and keyboard input both end in the stored action, so whether one is set decides if the
 * tile reacts.
 */
#include "pages/server/selected_record_tile.h"

#include "models/server/ostrel_json.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kIconPx = 26;
constexpr int kChevronPx = 22;

} // namespace

SelectedRecordTile::SelectedRecordTile(const QString &label, const QString &placeholder, QWidget *parent)
    : QFrame(parent), m_label(label), m_placeholder(placeholder)
{
    setObjectName(QStringLiteral("selected-record-tile"));
    setStyleSheet(ThemePalette::cardStyle(QStringLiteral("selected-record-tile")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceWide);
    row->addWidget(MaterialIcons::label(QStringLiteral("person_search"), ThemePalette::color(ThemeColor::Primary),
                                        kIconPx, QString(), this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("selected-record-title"));
    ThemePalette::applyFont(m_title, ThemeFont::CardHeading, true);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("selected-record-subtitle"));
    m_subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(MaterialIcons::label(QStringLiteral("chevron_right"), ThemePalette::color(ThemeColor::TextMuted),
                                        kChevronPx, QStringLiteral("\u203A"), this));
    // Starts disabled, out of the focus chain and with an arrow cursor until a caller supplies an
    // action. refresh() writes to both labels, so it has to follow their creation.
    setTapAction({});
    refresh();
}

void SelectedRecordTile::setRecord(const std::optional<nlohmann::ordered_json> &record)
{
    m_record = record;
    refresh();
}

void SelectedRecordTile::setTapAction(std::function<void()> action)
{
    // The argument is moved from here, so the lines below test m_action, not action.
    m_action = std::move(action);
    setEnabled(static_cast<bool>(m_action));
    setFocusPolicy(m_action ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString SelectedRecordTile::title() const
{
    return m_title->text();
}

QString SelectedRecordTile::subtitle() const
{
    return m_subtitle->text();
}

QString SelectedRecordTile::titleFor(const std::optional<nlohmann::ordered_json> &record, const QString &label)
{
    // A record whose name is empty is titled with the label, as if none were chosen.
    const QString name = record ? OstrelJson::field(*record, "name") : QString();
    return name.isEmpty() ? label : name;
}

QString SelectedRecordTile::subtitleFor(const std::optional<nlohmann::ordered_json> &record, const QString &placeholder)
{
    // Only a missing record gives the placeholder. With id 7 and mobile 555 the line reads "Server
    // ID 7  •  555".
    if (!record)
        return placeholder;
    return QStringLiteral("Server ID ") + OstrelJson::field(*record, "id") + QStringLiteral("  •  ") +
           OstrelJson::field(*record, "mobile");
}

void SelectedRecordTile::refresh()
{
    m_title->setText(titleFor(m_record, m_label));
    m_subtitle->setText(subtitleFor(m_record, m_placeholder));
}

void SelectedRecordTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the tile before letting go cancels the tap: the position is in the tile's own
    // coordinates, as rect() is.
    if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        m_action();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SelectedRecordTile::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the keypad's. Other keys, Space included, go on to QFrame.
    if (m_action && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        m_action();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace erp

#include "moc_selected_record_tile.cpp"
