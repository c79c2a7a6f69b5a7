/*
 * Shows one backup file as a card that is validating, valid or invalid. The constructor creates
 * the widgets once; after that setInspection() and setBusy() store their value and call refresh(),
 * which derives texts, icon, visibility and enabled buttons from the stored inspection and busy
 * flag. Layout is a separate matter: resizeEvent() calls arrange() when the width crosses the
 * limit, and arrange() moves the buttons between a side column and a row below. Clicks are passed
 * to the callbacks given at construction, together with the card's path.
 */
#include "pages/settings/backup_card.h"

#include "database/database_helper.h"
#include "utils/app_date.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kAvatarSize = 40;
constexpr int kIconSize = 22;
const QString kDot = QStringLiteral(" • ");

// Gives a field as display text whatever its JSON type. A missing or null field gives an empty
// string, which callers use to choose a fallback.
QString textOf(const nlohmann::ordered_json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    if (found->is_boolean())
        return found->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers end up here: 3 becomes "3", so a version may be stored as a number or as a string
    // and reads the same on the card.
    return QString::fromStdString(found->dump());
}

// Gives 0 for a missing field and also for a number stored as a string, such as "12". A fraction
// loses its decimals: 3.7 gives 3.
qint64 numberOf(const nlohmann::ordered_json &json, const char *key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_number() ? found->get<qint64>() : 0;
}

QLabel *line(const QString &name, QWidget *parent, ThemeColor colour = ThemeColor::TextSecondary)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(colour));
    return label;
}

QLabel *chip(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; padding: 1px 8px; }")
                             .arg(ThemePalette::css(ThemeColor::Border)));
    return label;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *push = new QPushButton(text, parent);
    push->setObjectName(name);
    return push;
}

} // namespace

BackupCard::BackupCard(const QString &path, const Actions &actions, QWidget *parent) : QFrame(parent), m_path(path)
{
    setObjectName(QStringLiteral("backup-card"));
    setStyleSheet(ThemePalette::cardStyle(QStringLiteral("backup-card")));
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_avatar = new QLabel(this);
    m_avatar->setObjectName(QStringLiteral("backup-avatar"));
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    m_avatar->setAlignment(Qt::AlignCenter);
    top->addWidget(m_avatar, 0, Qt::AlignTop);

    auto *details = new QVBoxLayout;
    details->setSpacing(ThemePalette::kSpaceHairline);
    // Built by line() for its name and word wrap; the text colour that comes with it is removed
    // two lines further on, before the heading font is set.
    QLabel *name = line(QStringLiteral("backup-name"), this, ThemeColor::TextSecondary);
    name->setText(fileName(path));
    name->setStyleSheet(QString());
    ThemePalette::applyFont(name, ThemeFont::CardHeading, true);
    details->addWidget(name);
    m_status = line(QStringLiteral("backup-status"), this);
    m_summary = line(QStringLiteral("backup-summary"), this);
    m_counts = line(QStringLiteral("backup-counts"), this, ThemeColor::TextMuted);
    // The chips share one container so that refresh() can hide or show the whole row with a single
    // call.
    m_chips = new QWidget(this);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    m_type = chip(QStringLiteral("backup-type"), m_chips);
    m_folder = chip(QStringLiteral("backup-folder-kind"), m_chips);
    // A file written while the computer's clock was ahead: its date is no
    // guide to how recent it is.
    m_datedAhead = chip(QStringLiteral("backup-dated-ahead"), m_chips);
    m_datedAhead->setText(QStringLiteral("DATED IN THE FUTURE"));
    m_datedAhead->hide();
    chips->addWidget(m_type);
    chips->addWidget(m_folder);
    chips->addWidget(m_datedAhead);
    chips->addStretch(1);
    m_storedAt = line(QStringLiteral("backup-stored-at"), this, ThemeColor::TextMuted);
    m_storedAt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error = line(QStringLiteral("backup-error"), this, ThemeColor::Error);
    // The list needs one element type, hence the casts to QWidget. Its order is the order of the
    // lines on the card.
    for (QWidget *part :
         {static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_summary), static_cast<QWidget *>(m_counts),
          m_chips, static_cast<QWidget *>(m_storedAt), static_cast<QWidget *>(m_error)})
        details->addWidget(part);
    top->addLayout(details, 1);
    // Both button layouts start empty; arrange() fills one of them and empties the other.
    m_side = new QVBoxLayout;
    top->addLayout(m_side);
    column->addLayout(top);
    m_below = new QHBoxLayout;
    column->addLayout(m_below);

    m_restore = button(QStringLiteral("restore-backup"), QStringLiteral("RESTORE"), this);
    m_location = button(QStringLiteral("backup-location"), QStringLiteral("LOCATION"), this);
    m_export = button(QStringLiteral("export-backup"), QStringLiteral("EXPORT"), this);
    const QString own = path;
    // The lambdas keep copies of the actions and the path, since the constructor's references may
    // be gone by the time of a click. Each callback is tested first because calling an empty
    // std::function throws.
    connect(m_restore, &QPushButton::clicked, this, [actions, own] {
        if (actions.restore)
            actions.restore(own);
    });
    connect(m_export, &QPushButton::clicked, this, [actions, own] {
        if (actions.exportFile)
            actions.exportFile(own);
    });
    connect(m_location, &QPushButton::clicked, this, [actions, own] {
        if (actions.openLocation)
            actions.openLocation(own);
    });
    // resizeEvent() arranges only on a change of width class, and m_wide already starts as true.
    // Without this call a card that opens wide would have no buttons in its layouts.
    arrange(true);
    refresh();
}

// Expects a bare file name, because it tests how the text starts: "Auto_Exit_1.db" gives "AUTO
// EXIT", while the same name behind a folder would give "MANUAL".
QString BackupCard::backupType(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("auto_exit_")))
        return QStringLiteral("AUTO EXIT");
    if (lower.startsWith(QLatin1String("auto_mobile_")))
        return QStringLiteral("AUTO MOBILE");
    if (lower.startsWith(QLatin1String("before_restore_")))
        return QStringLiteral("BEFORE RESTORE");
    return QStringLiteral("MANUAL");
}

QString BackupCard::fileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Takes the later of the two separators, so mixed paths work: in "C:\backups/a.db" they are at 2
// and 10, and the text from 11 is "a.db". With no separator both searches give -1, and the whole
// text from 0 is returned.
QString BackupCard::fileName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// True only for a JSON boolean true; a missing field, 1 or "true" counts as invalid. It is also
// false before the inspection arrives, so callers that must tell "invalid" from "not known yet"
// ask isValidating() as well.
bool BackupCard::isValid() const
{
    if (!m_inspection)
        return false;
    const auto found = m_inspection->find("valid");
    return found != m_inspection->end() && found->is_boolean() && found->get<bool>();
}

void BackupCard::setInspection(const nlohmann::ordered_json &inspection)
{
    m_inspection = inspection;
    refresh();
}

void BackupCard::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void BackupCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The limit itself counts as wide: 620 is wide, 619 is narrow.
    const bool wide = event->size().width() >= kWideFrom;
    if (wide != m_wide)
        arrange(wide);
}

// RESTORE can be in either layout, so it is taken out of both; removing a widget from a layout
// that does not hold it does nothing. LOCATION is used only at the side and EXPORT only below, so
// one removal is enough for each. The buttons remain children of the card throughout.
void BackupCard::arrange(bool wide)
{
    m_wide = wide;
    m_side->removeWidget(m_restore);
    m_below->removeWidget(m_restore);
    m_side->removeWidget(m_location);
    m_below->removeWidget(m_export);
    if (wide) {
        m_side->addWidget(m_restore);
        m_side->addWidget(m_location);
    } else {
        m_below->addWidget(m_restore);
        m_below->addWidget(m_export);
    }
    // A button outside the layouts is still a child of the card and would be drawn at its old
    // position, so it has to be hidden.
    m_location->setVisible(wide);
    m_export->setVisible(!wide);
}

// Works out the whole card from m_inspection and m_busy, so setters need only store a value and
// call it. Exactly one of the three states applies: no inspection, a valid one, or one that is not
// valid.
void BackupCard::refresh()
{
    const bool validating = isValidating();
    const bool valid = isValid();
    m_status->setVisible(validating);
    m_status->setText(QStringLiteral("Validating backup..."));
    for (QWidget *part : {static_cast<QWidget *>(m_summary), static_cast<QWidget *>(m_counts), m_chips,
                          static_cast<QWidget *>(m_storedAt)})
        part->setVisible(valid);
    m_error->setVisible(!validating && !valid);

    // These defaults are the validating look; the two branches below replace them once an
    // inspection is there.
    QString icon = QStringLiteral("hourglass_empty");
    ThemeColor colour = ThemeColor::TextMuted;
    ThemeColor tint = ThemeColor::Border;
    QString state = QStringLiteral("validating");
    if (!validating && valid) {
        icon = QStringLiteral("verified");
        colour = ThemeColor::Success;
        tint = ThemeColor::SuccessTint;
        state = QStringLiteral("valid");
    } else if (!validating) {
        icon = QStringLiteral("error");
        colour = ThemeColor::Error;
        tint = ThemeColor::PendingTint;
        state = QStringLiteral("invalid");
    }
    m_avatar->setProperty("state", state);
    m_avatar->setPixmap(MaterialIcons::pixmap(icon, kIconSize, ThemePalette::color(colour), devicePixelRatioF()));
    // Half of the fixed size as radius makes the square a circle: 40 / 2 = 20.
    m_avatar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(ThemePalette::css(tint)).arg(kAvatarSize / 2));

    // The fields are read only from a valid inspection. An invalid one is asked for its error text
    // alone, in the branch below.
    if (m_inspection && valid) {
        const nlohmann::ordered_json &info = *m_inspection;
        m_summary->setText(AppDate::formatDateTime(textOf(info, "modified_at")) + kDot +
                           fileSize(numberOf(info, "file_size")) + QStringLiteral(" • Backup Format v") +
                           textOf(info, "backup_format_version") + QStringLiteral(" • DB Schema v") +
                           textOf(info, "schema_version"));
        m_counts->setText(QStringLiteral("Customers %1 • Products %2 • Bills %3 • Job Cards %4 • CRM Leads %5")
                              .arg(numberOf(info, "customers"))
                              .arg(numberOf(info, "products"))
                              .arg(numberOf(info, "bills"))
                              .arg(numberOf(info, "job_cards"))
                              .arg(numberOf(info, "crm_leads")));
        // The type comes from the card's own path, cut to the file name that backupType() needs.
        m_type->setText(backupType(fileName(m_path)));
        // A missing field counts as false and shows the file as being in another location.
        const bool active = info.value("is_active_folder", false);
        m_folder->setText(active ? QStringLiteral("ACTIVE BACKUP FOLDER") : QStringLiteral("OLD / OTHER LOCATION"));
        // Parses the raw field, not the formatted text in the summary, which need not be in ISO
        // form.
        m_datedAhead->setVisible(
            DatabaseHelper::isDatedInTheFuture(QDateTime::fromString(textOf(info, "modified_at"), Qt::ISODateWithMs)));
        const QString stored = textOf(info, "file_path");
        // The inspection's own path is preferred; the card's path stands in when that field is
        // missing or empty.
        m_storedAt->setText(QStringLiteral("Stored at: ") + (stored.isEmpty() ? m_path : stored));
    } else if (m_inspection) {
        const QString error = textOf(*m_inspection, "error");
        m_error->setText(error.isEmpty() ? QStringLiteral("Invalid backup") : error);
    }
    // A file that is invalid or still being validated can be neither restored nor exported.
    // LOCATION depends on the busy flag alone, so the folder of a broken file can still be opened.
    m_restore->setEnabled(valid && !m_busy);
    m_export->setEnabled(valid && !m_busy);
    m_location->setEnabled(!m_busy);
}

} // namespace erp

#include "moc_backup_card.cpp"
