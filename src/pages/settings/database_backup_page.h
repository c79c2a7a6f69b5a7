#pragma once

#include <QStringList>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class BackupCard;
class BackupInspection;
class DatabaseHelper;
class FolderOpener;
class PageStack;
class SessionContext;
class ShareService;

// "Data Management • Backup & Restore": makes full-company backups, lists the
// backups of the active and the remembered folders with their validation,
// restores one after the login password (then the session ends and only the
// sign-in page remains), exports one, opens the folders and moves new backups
// to another folder. Only for users holding "data_management"; every action
// asks again. Backups and restores hold the sync cycle while they run.
class DatabaseBackupPage : public QWidget {
    Q_OBJECT

public:
    // `appStack`: the window's navigator, whose "/login" route replaces
    // everything after a restore. No share service or folder opener: the
    // desktop's own.
    DatabaseBackupPage(SessionContext &session, DatabaseHelper &helper, PageStack *appStack, QWidget *parent = nullptr,
                       ShareService *share = nullptr, FolderOpener *opener = nullptr);
    ~DatabaseBackupPage() override;

    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const QString &activeFolder() const { return m_activeFolder; }
    const QStringList &backupFiles() const { return m_files; }
    BackupInspection &inspection() { return *m_inspection; }

    void loadBackups();
    void createBackup();
    void restore(const QString &file);
    void shareBackupFile(const QString &file);
    void changeBackupFolder();
    void resetBackupFolder();
    void openBackupFolder();
    void openBackupLocation(const QString &file);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Tone { Plain, Error, Success };
    bool allowed() const;
    void useServices(ShareService *share, FolderOpener *opener);
    void watchInspections();
    QWidget *buildBody();
    QFrame *buildFullBackupCard();
    // BACKUP NOW, the folder actions and REFRESH, wrapping on a narrow page.
    QLayout *backupActions(QFrame *full);
    QFrame *buildSafeRestoreCard();
    void buildBusyVeil();
    bool canStart() const { return !m_busy && allowed(); }
    void setBusy(bool busy);
    void message(const QString &text, Tone tone);
    void buildList();
    void openFolderPath(const QString &path);
    // Inspects the file again (busy meanwhile) and hands on a valid answer;
    // an invalid one shows `refusal` with its error.
    void inspectThen(const QString &file, const QString &refusal,
                     std::function<void(const nlohmann::ordered_json &)> next);
    void runRestore(const QString &file);
    void backupFailed(const std::exception &error);
    // The audit row is written before, whether the page is still open or not.
    void finishBackup(const nlohmann::ordered_json &backup, const std::exception_ptr &failure,
                      const QString &auditFailure);
    void audit(const QString &action, const QString &details);
    void finishRestore(const nlohmann::ordered_json &result);

    SessionContext &m_session;
    DatabaseHelper &m_helper;
    PageStack *m_appStack = nullptr;
    std::unique_ptr<ShareService> m_ownShare;
    std::unique_ptr<FolderOpener> m_ownOpener;
    ShareService *m_share = nullptr;
    FolderOpener *m_opener = nullptr;
    BackupInspection *m_inspection = nullptr;

    bool m_busy = false;
    QString m_activeFolder;
    QStringList m_files;

    LoadState *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_activeLine = nullptr;
    QLabel *m_activeNote = nullptr;
    QList<QPushButton *> m_actions;
    QList<BackupCard *> m_cards;
    QWidget *m_veil = nullptr;
};

} // namespace erp
