/*
 * Runs the backup and restore screen: it lists the backups found, creates new ones, and restores,
 * shares or locates an existing one. Actions that change or read a backup raise a veil through
 * setBusy() and lower it on each way out. Creating a backup copies on a worker while sync is
 * paused, and the result returns through finishBackup(). Restore and share first pass through
 * inspectThen(), which goes on only with a valid file; a restore then asks for the password,
 * replaces the database and ends at the login route. loadBackups() refreshes the folder and file
 * list, and buildList() turns them into cards.
 */
#include "pages/settings/database_backup_page.h"

#include "database/backup_inspection.h"
#include "database/database_helper.h"
#include "database/sqlite/read_pool.h"
#include "database/users/user_store.h"
#include "pages/settings/backup_card.h"
#include "platform/desktop_folder_opener.h"
#include "services/session/session_context.h"
#include "services/sync/sync_paused_maintenance.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/password_action_guard.h"
#include "widgets/save_as_share_service.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace erp {

namespace {

const QString kPermission = QStringLiteral("data_management");

// Gives a JSON field as display text. A missing or null field becomes an empty string, a string is
// taken as it is, and other values are written as JSON, so the number 56 becomes "56".
QString text(const nlohmann::ordered_json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

// A missing "valid" counts as not valid. The value must be a JSON object, since value() throws on
// other types.
bool isValid(const nlohmann::ordered_json &json)
{
    return json.value("valid", false);
}

QLabel *wrapped(const QString &name, const QString &content, QWidget *parent,
                ThemeColor colour = ThemeColor::TextSecondary)
{
    auto *label = new QLabel(content, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(colour));
    return label;
}

// The object name is also passed to the style, so each card needs a name of its own within the
// page.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    return frame;
}

// A dialog of a sentence, optional field and two buttons; true on the action.
bool ask(QWidget *page, const QString &name, const QString &title, const QString &textLine, QLineEdit *field,
         const QString &note, const QString &actionLabel)
{
    // The dialog lives on the stack and exec() blocks until it is answered. Closing it by Escape
    // or the window button counts as a refusal, the same as CANCEL.
    QDialog dialog(page);
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = new QLabel(title, &dialog);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    layout->addWidget(wrapped(QStringLiteral("dialog-message"), textLine, &dialog, ThemeColor::TextSecondary));
    if (field) {
        // The field's caption travels as its tooltip.
        layout->addWidget(new QLabel(field->toolTip(), &dialog));
        // A loan for as long as the dialog is open: the caller keeps ownership of the field.
        field->setParent(&dialog);
        layout->addWidget(field);
    }
    if (!note.isEmpty())
        layout->addWidget(wrapped(QStringLiteral("dialog-note"), note, &dialog, ThemeColor::TextMuted));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), &dialog);
    auto *act = new QPushButton(actionLabel, &dialog);
    // With autoDefault off, Enter does not trigger CANCEL merely because it has the focus; the
    // action button is the default.
    cancel->setAutoDefault(false);
    act->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(act);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(act, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setMinimumWidth(ThemePalette::kNoticeMaxWidth);
    if (field)
        field->setFocus();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Must come before the dialog is destroyed. A QWidget deletes its children, so the field would
    // otherwise be deleted here and again by its owner. Detached, it still holds the text the
    // caller reads.
    if (field)
        field->setParent(nullptr);
    return accepted;
}

} // namespace

// Without permission the constructor stops after the refusal, so m_body, m_content and m_veil are
// not built. Methods that can run in that state have to test them for null first.
DatabaseBackupPage::DatabaseBackupPage(SessionContext &session, DatabaseHelper &helper, PageStack *appStack,
                                       QWidget *parent, ShareService *share, FolderOpener *opener)
    : QWidget(parent), m_session(session), m_helper(helper), m_appStack(appStack)
{
    setObjectName(QStringLiteral("database-backup-page"));
    // The services and the inspection signal are set up before the permission test, and before
    // loadBackups(), which already asks m_inspection for results.
    useServices(share, opener);
    watchInspections();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!allowed()) {
        auto *denied =
            new QLabel(QStringLiteral("You do not have permission for Data Management / Backup & Restore."), this);
        denied->setObjectName(QStringLiteral("backup-denied"));
        denied->setAlignment(Qt::AlignCenter);
        layout->addWidget(denied);
        return;
    }
    layout->addWidget(new AppBar(QStringLiteral("Data Management • Backup & Restore"), this));
    layout->addWidget(buildBody(), 1);
    buildBusyVeil();
    // Comes last because buildList() writes into the labels and the list layout that buildBody()
    // creates.
    loadBackups();
}

// The system's share and folder services where the caller gives none.
void DatabaseBackupPage::useServices(ShareService *share, FolderOpener *opener)
{
    // A service passed in is used but not owned, so it must outlive the page. One made here is
    // held by the page's own pointer, while m_share and m_opener are what the rest of the code
    // calls.
    if (!share) {
        m_ownShare = std::make_unique<SaveAsShareService>(this);
        share = m_ownShare.get();
    }
    if (!opener) {
        m_ownOpener = std::make_unique<DesktopFolderOpener>();
        opener = m_ownOpener.get();
    }
    m_share = share;
    m_opener = opener;
}

// A backup's card shows its check when the check comes back.
void DatabaseBackupPage::watchInspections()
{
    m_inspection = new BackupInspection(this);
    // The signal carries just the path, and the answer is fetched from m_inspection. Cards are
    // looked up by path at that moment, so an answer for a file no longer listed finds no card and
    // is dropped.
    connect(m_inspection, &BackupInspection::inspected, this, [this](const QString &path) {
        for (BackupCard *each : std::as_const(m_cards))
            if (each->path() == path)
                if (const auto answer = m_inspection->result(path))
                    each->setInspection(*answer);
    });
}

QWidget *DatabaseBackupPage::buildBody()
{
    m_body = new LoadState(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("backup-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created before the card builders run, because they use m_content as the parent of their
    // frames.
    m_content = new QWidget(scroll);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceMedium);

    column->addWidget(buildFullBackupCard());
    column->addWidget(buildSafeRestoreCard());
    auto *listHeading = new QLabel(QStringLiteral("Available Backups • Active + Previous Locations"), m_content);
    ThemePalette::applyFont(listHeading, ThemeFont::CardHeading, true);
    column->addWidget(listHeading);
    // Holds just the backup cards or the "no backups" card. Having a layout of its own lets
    // buildList() empty it without touching the fixed cards above.
    m_list = new QVBoxLayout;
    m_list->setSpacing(ThemePalette::kSpaceSmall);
    column->addLayout(m_list);
    column->addStretch(1);
    scroll->setWidget(m_content);
    m_body->setContent(scroll);
    return m_body;
}

// What a full backup holds and keeps, its actions and the active folder.
QFrame *DatabaseBackupPage::buildFullBackupCard()
{
    QFrame *full = card(QStringLiteral("full-backup-card"), m_content);
    auto *fullColumn = new QVBoxLayout(full);
    auto *headingLine = new QHBoxLayout;
    // The icon keeps its own width while the heading takes the rest of the line.
    headingLine->addWidget(
        MaterialIcons::label(QStringLiteral("shield"), ThemePalette::color(ThemeColor::Primary), 28, QString(), full));
    auto *heading = new QLabel(QStringLiteral("Full Company Backup"), full);
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    headingLine->addWidget(heading, 1);
    fullColumn->addLayout(headingLine);
    fullColumn->addWidget(wrapped(
        QStringLiteral("backup-scope"),
        QStringLiteral("Backup includes the complete BRIVANE ZURI ERP database for all configured branches: customers, "
                       "CRM, sales, purchases, inventory, job cards, accounts, staff, payroll, users and history."),
        full));
    QLabel *exitRule = wrapped(
        QStringLiteral("exit-backup-rule"),
        QStringLiteral("AUTO BACKUP ON EXIT: every normal software close creates one automatic backup in the active "
                       "backup folder. Only the latest 5 AUTO EXIT backups are retained; older AUTO EXIT backups are "
                       "deleted automatically. Manual and Before-Restore backups are never deleted by this rule."),
        full);
    QLabel *schema = wrapped(QStringLiteral("schema-line"), QStringLiteral("Current ERP database schema: v56"), full);
    // Both lines are made heavier through their existing font, which leaves family and size as
    // wrapped() set them.
    for (QLabel *semi : {exitRule, schema}) {
        QFont font = semi->font();
        font.setWeight(QFont::DemiBold);
        semi->setFont(font);
        fullColumn->addWidget(semi);
    }
    fullColumn->addLayout(backupActions(full));
    // Starts empty; buildList() fills it and hides it together with the note when no folder is
    // known. The text can be selected so that the path can be copied.
    m_activeLine = wrapped(QStringLiteral("active-folder-line"), QString(), full, ThemeColor::TextMuted);
    m_activeLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_activeNote = wrapped(
        QStringLiteral("active-folder-note"),
        QStringLiteral("New backups are saved in the active folder above. Backups from previously used folders remain "
                       "listed below with their exact storage path. To restore from another PC or USB, copy the .db "
                       "file into the active folder (or any remembered folder) and press REFRESH."),
        full, ThemeColor::TextMuted);
    fullColumn->addWidget(m_activeLine);
    fullColumn->addWidget(m_activeNote);
    return full;
}

QLayout *DatabaseBackupPage::backupActions(QFrame *full)
{
    // Created without a parent; the caller adds it to a layout, which takes ownership. The buttons
    // themselves belong to the card.
    auto *buttonRow = new WrapLayout(nullptr, ThemePalette::kSpaceSmall);
    struct Action {
        const char *name;
        const char *label;
        void (DatabaseBackupPage::*run)();
    };
    // Each row ties an object name and a label to the method its click runs. A new action needs a
    // row here and a member function without arguments.
    const Action actions[] = {
        {"backup-now", "BACKUP NOW", &DatabaseBackupPage::createBackup},
        {"open-active-folder", "OPEN ACTIVE FOLDER", &DatabaseBackupPage::openBackupFolder},
        {"change-backup-folder", "CHANGE BACKUP FOLDER", &DatabaseBackupPage::changeBackupFolder},
        {"reset-default-folder", "RESET DEFAULT FOLDER", &DatabaseBackupPage::resetBackupFolder},
        {"refreshBackups", "REFRESH", &DatabaseBackupPage::loadBackups},
    };
    for (const Action &action : actions) {
        auto *push = new QPushButton(QString::fromLatin1(action.label), full);
        push->setObjectName(QString::fromLatin1(action.name));
        OutlinedButton::apply(push);
        connect(push, &QPushButton::clicked, this, action.run);
        buttonRow->addWidget(push);
        // setBusy() disables what is in this list, so a button left out would stay enabled during
        // an action.
        m_actions.append(push);
    }
    return buttonRow;
}

QFrame *DatabaseBackupPage::buildSafeRestoreCard()
{
    QFrame *rule = card(QStringLiteral("safe-restore-card"), m_content);
    auto *ruleColumn = new QVBoxLayout(rule);
    ruleColumn->addWidget(wrapped(
        QStringLiteral("safe-restore-rule"),
        QStringLiteral("Safe Restore Rule: the selected backup is validated first. Then the current ERP database is "
                       "backed up and validated. Only after both checks pass can replacement happen. If restore or "
                       "schema upgrade fails, the original database is restored automatically."),
        rule));
    return rule;
}

// The dark veil over the whole page while an action runs.
void DatabaseBackupPage::buildBusyVeil()
{
    // The veil is in no layout, so nothing sizes it by itself: resizeEvent() and setBusy() both
    // fit it to the page.
    m_veil = new QWidget(this);
    m_veil->setObjectName(QStringLiteral("busy-veil"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    // The selector names the veil itself, which keeps the dark background off the card and label
    // inside it.
    m_veil->setStyleSheet(QStringLiteral("#busy-veil { background: rgba(0, 0, 0, 110); }"));
    auto *veilLayout = new QVBoxLayout(m_veil);
    QFrame *wait = card(QStringLiteral("busy-card"), m_veil);
    auto *waitColumn = new QVBoxLayout(wait);
    waitColumn->addWidget(new QLabel(QStringLiteral("Please wait..."), wait), 0, Qt::AlignCenter);
    auto *spinner = new QProgressBar(wait);
    // A range from 0 to 0 makes the bar run without a percentage, as the work reports no progress.
    spinner->setRange(0, 0);
    waitColumn->addWidget(spinner);
    veilLayout->addStretch(1);
    veilLayout->addWidget(wait, 0, Qt::AlignCenter);
    veilLayout->addStretch(1);
    m_veil->hide();
}

// Defined here, where the service headers are included, because destroying a unique_ptr needs the
// complete type it points to.
DatabaseBackupPage::~DatabaseBackupPage() = default;

bool DatabaseBackupPage::allowed() const
{
    return m_session.canAccess(kPermission);
}

void DatabaseBackupPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil does not exist on a page that was refused, nor while the constructor is still
    // building.
    if (m_veil)
        m_veil->setGeometry(rect());
}

// The single switch for the busy state: the flag, the action buttons, the cards and the veil
// change together. It does not count calls, so one setBusy(false) ends the state however often it
// was set.
void DatabaseBackupPage::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton *action : std::as_const(m_actions))
        action->setEnabled(!busy);
    for (BackupCard *each : std::as_const(m_cards))
        each->setBusy(busy);
    // This button exists only while the list is empty and is rebuilt with it, so it is looked up
    // by name instead of being kept in m_actions.
    if (auto *first = m_content ? m_content->findChild<QPushButton *>(QStringLiteral("create-first-backup")) : nullptr)
        first->setEnabled(!busy);
    if (m_veil) {
        // Fits the veil to the page's present size before showing it, and raises it so that it
        // covers the page's other children.
        m_veil->setGeometry(rect());
        m_veil->setVisible(busy);
        m_veil->raise();
        // A backup or restore holds the window's thread from the next turn
        // on (for a large file, half a minute or more), before a queued paint
        // would run: draw "Please wait..." now.
        if (busy)
            m_veil->repaint();
    }
}

void DatabaseBackupPage::message(const QString &textLine, Tone tone)
{
    if (tone == Tone::Error)
        SnackBar::showError(this, textLine);
    else if (tone == Tone::Success)
        SnackBar::showSuccess(this, textLine);
    else
        SnackBar::showMessage(this, textLine);
}

void DatabaseBackupPage::loadBackups()
{
    // A refused page has no body to fill, so the call does nothing there.
    if (!allowed() || !m_body)
        return;
    try {
        // Both calls go into locals first. If either throws, m_activeFolder and m_files keep the
        // values of the last successful load and the old list stays on screen.
        const QString folder = DatabaseHelper::getBackupDirectory();
        const QStringList files = DatabaseHelper::getBackupFiles();
        m_activeFolder = folder;
        m_files = files;
        m_body->showContent();
        buildList();
    } catch (const std::exception &error) {
        // The folder buttons still work, so the page stays in view.
        m_body->showContent();
        message(ScreenFailure::sentence(QStringLiteral("Unable to load backups: "), error), Tone::Error);
    }
}

bool DatabaseBackupPage::isLoading() const
{
    // A refused page has no body and so is never loading.
    return m_body && m_body->state() == LoadState::State::Loading;
}

void DatabaseBackupPage::buildList()
{
    m_activeLine->setVisible(!m_activeFolder.isEmpty());
    m_activeNote->setVisible(!m_activeFolder.isEmpty());
    m_activeLine->setText(QStringLiteral("ACTIVE BACKUP FOLDER: ") + m_activeFolder);
    // takeAt() hands the layout item over, so it is deleted here. Its widget goes through
    // deleteLater(), which keeps it alive until control is back in the event loop, in case one of
    // its own handlers is still running.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    // The pointers are dropped along with the old cards; setBusy() and the inspection signal walk
    // this list and must not meet a deleted card.
    m_cards.clear();
    if (m_files.isEmpty()) {
        QFrame *empty = card(QStringLiteral("no-backups-card"), m_content);
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->addWidget(MaterialIcons::label(QStringLiteral("folder_off"),
                                                    ThemePalette::color(ThemeColor::TextMuted), 40, QString(), empty),
                               0, Qt::AlignCenter);
        emptyColumn->addWidget(wrapped(QStringLiteral("no-backups"), QStringLiteral("No ERP backups found."), empty), 0,
                               Qt::AlignCenter);
        auto *first = new QPushButton(QStringLiteral("CREATE FIRST BACKUP"), empty);
        first->setObjectName(QStringLiteral("create-first-backup"));
        // The list can be rebuilt during an action, so new widgets take over the present busy
        // state. The closing setBusy(false) then enables them with the rest.
        first->setEnabled(!m_busy);
        connect(first, &QPushButton::clicked, this, &DatabaseBackupPage::createBackup);
        emptyColumn->addWidget(first, 0, Qt::AlignCenter);
        m_list->addWidget(empty);
        return;
    }
    // The cards know nothing of the page; they call back with their file's path, and the page
    // decides whether the action may start.
    const BackupCard::Actions actions{[this](const QString &file) { restore(file); },
                                      [this](const QString &file) { shareBackupFile(file); },
                                      [this](const QString &file) { openBackupLocation(file); }};
    for (const QString &file : std::as_const(m_files)) {
        auto *each = new BackupCard(file, actions, m_content);
        each->setBusy(m_busy);
        // An answer already held is shown at once, so a refresh does not ask for known files
        // again. For the others the check is requested, and its result reaches the card through
        // the signal connected in watchInspections().
        if (const auto known = m_inspection->result(file))
            each->setInspection(*known);
        else
            m_inspection->request(file);
        m_cards.append(each);
        m_list->addWidget(each);
    }
}

// Writes the row for the user signed in at the time of the call, and lets a failure pass to the
// caller. Backup and restore do not use it: they note the user beforehand, because the page or the
// session may be gone when the row is written.
void DatabaseBackupPage::audit(const QString &action, const QString &details)
{
    UserStore(m_helper.database())
        .recordAppSecurityAudit(action, m_session.currentUserId(), m_session.username(), details);
}

void DatabaseBackupPage::createBackup()
{
    if (!canStart())
        return;
    // Set before the sync is paused, so the page is already blocked while that is under way.
    setBusy(true);
    SyncPausedMaintenance::runUntilFinished(m_session.syncController(), this, [this](std::function<void()> resumeSync) {
        std::function<nlohmann::ordered_json()> job;
        try {
            // Only prepares the work; the copy runs when the worker calls the job. A failure here
            // means nothing was submitted, so the sync has to be resumed at this point.
            job = m_helper.backupDatabaseJob();
        } catch (const std::exception &error) {
            resumeSync();
            backupFailed(error);
            return;
        }
        // A five-year file takes half a minute to copy and check: the worker
        // does it while the veil stays up. A page closed meanwhile drops the
        // answer, not the audit row; the sync resumes either way.
        struct Outcome {
            nlohmann::ordered_json backup;
            std::exception_ptr failure;
            QString auditFailure;
        };
        // Shared by the worker, which fills it, and the completion, which reads it afterwards.
        // Shared ownership keeps it alive even when the page is gone.
        auto outcome = std::make_shared<Outcome>();
        // On the live file's read pool, copying through a connection of its
        // own; the pool stays while the copy runs.
        const std::shared_ptr<ReadPool> pool = ReadPool::shared(DatabaseHelper::databaseFilePath());
        const QPointer<DatabaseBackupPage> page(this);
        pool->submitOwn(
            [job = std::move(job), outcome, pool]() -> std::any {
                try {
                    outcome->backup = job();
                } catch (...) {
                    // The exception is carried over as a pointer, so finishBackup() can tell its
                    // message in the window's thread.
                    outcome->failure = std::current_exception();
                }
                return {};
            },
            QCoreApplication::instance(),
            [page, resumeSync = std::move(resumeSync), helper = &m_helper, outcome, userId = m_session.currentUserId(),
             username = m_session.username()](const std::any &, const QString &) {
                // First in the completion, so a failed backup or audit row cannot leave the sync
                // paused.
                resumeSync();
                if (!outcome->failure) {
                    try {
                        UserStore(helper->database())
                            .recordAppSecurityAudit(QStringLiteral("BACKUP_DATABASE"), userId, username,
                                                    QStringLiteral("Created full-company backup ") +
                                                        BackupCard::fileName(text(outcome->backup, "file_path")));
                    } catch (const std::exception &error) {
                        // Kept apart from the backup's own failure, since by now the backup file
                        // exists.
                        outcome->auditFailure = ScreenFailure::sentence(error);
                    }
                }
                // All that follows concerns the screen, so it is left out when the page was closed
                // meanwhile.
                if (page)
                    page->finishBackup(outcome->backup, outcome->failure, outcome->auditFailure);
            });
    });
}

void DatabaseBackupPage::backupFailed(const std::exception &error)
{
    message(ScreenFailure::sentence(QStringLiteral("Backup failed: "), error), Tone::Error);
    setBusy(false);
}

void DatabaseBackupPage::finishBackup(const nlohmann::ordered_json &backup, const std::exception_ptr &failure,
                                      const QString &auditFailure)
{
    if (failure) {
        // An exception_ptr can be read only by throwing it again. Anything not derived from
        // std::exception is replaced by a runtime_error, so backupFailed() always has a text to
        // show.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            backupFailed(error);
        } catch (...) {
            backupFailed(std::runtime_error("Unknown error"));
        }
        return;
    }
    const QString path = text(backup, "file_path");
    // Validated on the worker a moment ago: its card need not read it again.
    m_inspection->remember(path, backup);
    loadBackups();
    // The backup exists and passed its check either way; a missing audit
    // row is told as such, not as a failed backup.
    if (auditFailure.isEmpty())
        message(QStringLiteral("Backup created and validated successfully."), Tone::Success);
    else
        SnackBar::showWarning(this, QStringLiteral("Backup created and validated successfully. The audit entry "
                                                   "could not be written: ") +
                                        auditFailure);
    // Last, so that the cards loadBackups() has just built in their busy state are enabled too.
    setBusy(false);
}

void DatabaseBackupPage::inspectThen(const QString &file, const QString &refusal,
                                     std::function<void(const nlohmann::ordered_json &)> next)
{
    setBusy(true);
    // The arguments are captured by value because the answer may come after this method has
    // returned.
    m_inspection->inspectFresh(file, [this, file, refusal, next](const nlohmann::ordered_json &answer) {
        // The busy state ends before `next` runs, because `next` may open a dialog of its own. A
        // step that does long work has to set it again.
        setBusy(false);
        // The fresh answer also goes to the card, so the list agrees with what the user is about
        // to be told, including a file that has turned invalid.
        for (BackupCard *each : std::as_const(m_cards))
            if (each->path() == file)
                each->setInspection(answer);
        // An invalid file stops here and `next` is not called. Without a reason in the answer, a
        // restore reports "This backup is not valid: Unknown error".
        if (!isValid(answer)) {
            const QString error = text(answer, "error");
            message(refusal + (error.isEmpty() ? QStringLiteral("Unknown error") : error), Tone::Error);
            return;
        }
        next(answer);
    });
}

void DatabaseBackupPage::restore(const QString &file)
{
    if (!canStart())
        return;
    inspectThen(file, QStringLiteral("This backup is not valid: "), [this, file](const nlohmann::ordered_json &info) {
        // The question shows what the file holds, so the user can recognise a wrong one. A count
        // missing from the answer appears as an empty text, because text() returns nothing for it.
        const QString lines =
            QStringLiteral("Restore ") + BackupCard::fileName(file) + QStringLiteral("?\n\nBackup Schema: v") +
            text(info, "schema_version") + QStringLiteral("\nCustomers: ") + text(info, "customers") +
            QStringLiteral(" • Bills: ") + text(info, "bills") + QStringLiteral(" • Products: ") +
            text(info, "products") +
            QStringLiteral("\n\nBRIVANE ZURI ERP will first create and validate a safety backup of the current "
                           "database. Only then will this backup replace the current database. Enter your login "
                           "password to continue.");
        const QPointer<DatabaseBackupPage> self(this);
        // The order of the tests matters: the password prompt runs first, and only afterwards is
        // it asked whether the page survived it.
        if (!PasswordActionGuard::authorize(m_session, this, QStringLiteral("RESTORE DATABASE"), lines,
                                            QStringLiteral("Restore ERP Backup")) ||
            !self)
            return;
        runRestore(file);
    });
}

void DatabaseBackupPage::runRestore(const QString &file)
{
    // The session ends with the restore: the audit row names who was signed in.
    const qint64 actorId = m_session.currentUserId();
    const QString actorName = m_session.username();
    setBusy(true);
    // Unlike createBackup(), the whole restore runs inside this callback and no resume function is
    // handed over, so nothing in it may be left to finish later.
    SyncPausedMaintenance::run(m_session.syncController(), this, [this, file, actorId, actorName] {
        nlohmann::ordered_json result;
        try {
            // If this throws, the method returns before the session is cleared: the user stays
            // signed in and the page can be used again.
            result = m_helper.restoreDatabase(file);
        } catch (const std::exception &error) {
            message(ScreenFailure::sentence(QStringLiteral("Restore failed safely: "), error), Tone::Error);
            setBusy(false);
            return;
        }
        try {
            // The database is asked for after the restore has returned, so the row is written
            // after the replacement and not into the file about to be replaced.
            UserStore(m_helper.database())
                .recordAppSecurityAudit(QStringLiteral("RESTORE_DATABASE"), actorId, actorName,
                                        QStringLiteral("Restored ") + BackupCard::fileName(file) +
                                            QStringLiteral("; source schema v") +
                                            text(result, "source_schema_version") + QStringLiteral("; safety backup ") +
                                            text(result, "safety_backup_path"));
        } catch (const std::exception &) {
            // The restore stands; its audit row is the only thing missing.
        }
        // Comes after the audit row and before the dialog, so the old session is already over
        // while the user reads the message.
        m_session.clearSessionAfterRestore();
        finishRestore(result);
    });
}

void DatabaseBackupPage::finishRestore(const nlohmann::ordered_json &result)
{
    // exec() runs an event loop in which the page may be destroyed, hence the test before
    // m_appStack is used.
    const QPointer<DatabaseBackupPage> self(this);
    setBusy(false);
    {
        // The block ends the dialog's life before the login route replaces the pages; the dialog
        // is a child of this page and must not outlast it.
        QDialog done(this);
        done.setObjectName(QStringLiteral("restore-completed-dialog"));
        done.setWindowTitle(QStringLiteral("Restore Completed"));
        done.setModal(true);
        auto *layout = new QVBoxLayout(&done);
        auto *heading = new QLabel(QStringLiteral("Restore Completed"), &done);
        ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
        layout->addWidget(heading);
        layout->addWidget(wrapped(QStringLiteral("dialog-message"),
                                  QStringLiteral("Database restored successfully to schema v") +
                                      text(result, "restored_schema_version") +
                                      QStringLiteral(".\n\nA safety backup of the previous database was created "
                                                     "first.\n\nFor security, please log in again."),
                                  &done));
        auto *again = new QPushButton(QStringLiteral("LOGIN AGAIN"), &done);
        again->setDefault(true);
        layout->addWidget(again, 0, Qt::AlignRight);
        connect(again, &QPushButton::clicked, &done, &QDialog::accept);
        // The result is ignored: closing the dialog in another way leads to the login as well.
        done.exec();
    }
    if (!self)
        return;
    // Without a navigator, or where it has no login route, the page simply stays open.
    if (m_appStack && m_appStack->hasRoute(QStringLiteral("/login")))
        m_appStack->replaceAllNamed(QStringLiteral("/login"));
}

void DatabaseBackupPage::shareBackupFile(const QString &file)
{
    if (!canStart())
        return;
    inspectThen(file, QStringLiteral("This backup is not valid and cannot be exported: "),
                [this, file](const nlohmann::ordered_json &info) {
                    const QString name = BackupCard::fileName(file);
                    setBusy(true);
                    try {
                        // Written before the file is handed over, so the row records that an
                        // export was started, whatever its outcome.
                        audit(QStringLiteral("EXPORT_EXISTING_BACKUP"), QStringLiteral("Exported ERP backup ") + name);
                    } catch (const std::exception &) {
                        // Sharing goes on; the audit row is the only thing missing.
                    }
                    const QPointer<DatabaseBackupPage> self(this);
                    try {
                        const ShareService::Result shared =
                            m_share->shareFiles({{name, QStringLiteral("application/vnd.sqlite3"), {}, file}},
                                                QStringLiteral("BRIVANE ZURI ERP Backup"),
                                                QStringLiteral("BRIVANE ZURI ERP full-company backup • DB Schema v") +
                                                    text(info, "schema_version") + QStringLiteral(" • ") + name);
                        // Only a computer without a way to share is reported. Other results pass
                        // without a message, and errors arrive as exceptions.
                        if (self && shared == ShareService::Result::Unavailable)
                            message(QStringLiteral("Could not export/share backup: This computer offers no way to "
                                                   "share files."),
                                    Tone::Error);
                    } catch (const std::exception &error) {
                        if (self)
                            message(ScreenFailure::sentence(QStringLiteral("Could not export/share backup: "), error),
                                    Tone::Error);
                    }
                    // The page may have been closed during the share, so the veil is lowered only
                    // if it still exists.
                    if (self)
                        setBusy(false);
                });
}

void DatabaseBackupPage::changeBackupFolder()
{
    if (!canStart())
        return;
    // Starts with the present folder, so a small correction needs no retyping. The tooltip set
    // below doubles as the caption that ask() prints above the field.
    auto *field = new QLineEdit(m_activeFolder);
    field->setObjectName(QStringLiteral("backup-folder-path"));
    field->setPlaceholderText(QStringLiteral("Example: D:\\BRIVANE ZURI ERP Client Backups"));
    field->setToolTip(QStringLiteral("Backup Folder Path"));
    const std::unique_ptr<QLineEdit> owned(field);
    const QPointer<DatabaseBackupPage> self(this);
    const bool save = ask(this, QStringLiteral("change-backup-folder-dialog"), QStringLiteral("Change Backup Folder"),
                          QStringLiteral("Enter the full folder path where NEW ERP backups should be stored."), field,
                          QStringLiteral("Old backup folders will stay remembered and their backups will continue to "
                                         "appear below. Changing this folder does not move or delete any existing "
                                         "backup."),
                          QStringLiteral("SAVE FOLDER"));
    const QString path = field->text().trimmed();
    // Blanks are trimmed first, so a path of spaces counts as empty and is treated like CANCEL,
    // without a message.
    if (!save || path.isEmpty() || !self)
        return;
    setBusy(true);
    const QString old = m_activeFolder;
    try {
        const QString now = DatabaseHelper::setBackupDirectory(path);
        // The inner try keeps a failed audit row away from the outer catch, which would report
        // that the folder could not be changed although it was.
        try {
            audit(QStringLiteral("CHANGE_BACKUP_FOLDER"),
                  QStringLiteral("Backup folder changed from ") + old + QStringLiteral(" to ") + now);
        } catch (const std::exception &) {
            // The folder changed; only its audit row is missing.
        }
        // Reads the folder again, so the page shows the path now in force and the list matches it.
        loadBackups();
        message(QStringLiteral("Backup folder changed. Old backups are still listed."), Tone::Success);
    } catch (const std::exception &error) {
        message(ScreenFailure::sentence(QStringLiteral("Could not change backup folder: "), error), Tone::Error);
    }
    setBusy(false);
}

void DatabaseBackupPage::resetBackupFolder()
{
    if (!canStart())
        return;
    const QPointer<DatabaseBackupPage> self(this);
    // No field and no note here: ask() leaves both out and shows just the question with its two
    // buttons.
    if (!ask(this, QStringLiteral("reset-backup-folder-dialog"), QStringLiteral("Reset Backup Folder"),
             QStringLiteral("Reset NEW backups to the default Documents / BRIVANE ZURI ERP Client Backups folder? "
                            "Existing backups in other remembered folders will remain visible and will not be "
                            "deleted."),
             nullptr, QString(), QStringLiteral("RESET TO DEFAULT")) ||
        !self)
        return;
    setBusy(true);
    const QString old = m_activeFolder;
    try {
        // The returned path goes into the audit row, as the default folder is not known to the
        // page beforehand.
        const QString now = DatabaseHelper::resetBackupDirectoryToDefault();
        try {
            audit(QStringLiteral("RESET_BACKUP_FOLDER"),
                  QStringLiteral("Backup folder reset from ") + old + QStringLiteral(" to ") + now);
        } catch (const std::exception &) {
            // The folder changed; only its audit row is missing.
        }
        loadBackups();
        message(QStringLiteral("Backup folder reset to default."), Tone::Success);
    } catch (const std::exception &error) {
        message(ScreenFailure::sentence(QStringLiteral("Could not reset backup folder: "), error), Tone::Error);
    }
    setBusy(false);
}

void DatabaseBackupPage::openBackupFolder()
{
    if (!canStart())
        return;
    openFolderPath(m_activeFolder);
}

void DatabaseBackupPage::openBackupLocation(const QString &file)
{
    if (!canStart())
        return;
    // Cuts the file name off the end and leaves the folder. For "D:/Backups/a.db", 15 characters
    // less 4 for "a.db" gives 11, so "D:/Backups/" remains and cleanPath() drops the last slash.
    const qsizetype cut = file.size() - BackupCard::fileName(file).size();
    openFolderPath(QDir::cleanPath(file.left(cut)));
}

void DatabaseBackupPage::openFolderPath(const QString &path)
{
    // The empty path needs its own test, because QDir takes it as the current directory, which
    // would pass as existing. The folder may also have vanished since the list was read, for
    // instance with a removed drive.
    if (path.isEmpty() || !QDir(path).exists()) {
        message(QStringLiteral("Folder does not exist: ") + path, Tone::Error);
        return;
    }
    try {
        m_opener->openFolder(path);
    } catch (const std::exception &error) {
        message(ScreenFailure::sentence(QStringLiteral("Could not open folder: "), error), Tone::Error);
    }
}

} // namespace erp

#include "moc_database_backup_page.cpp"
