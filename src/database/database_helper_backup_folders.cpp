/*
 * Keeps a small JSON file that names the active backup folder and the folders used before, and
 * finds and describes the backup files in them. The folder methods read that file afresh on each
 * call and hold nothing in memory, so they see the last successful write. Unusable content falls
 * back to the default folder, while setBackupDirectory tests that a folder can be written before
 * it stores it. Paths are normalised through absolutePath before they are compared, which is what
 * keeps the duplicate checks and the active-folder test reliable.
 */
#include "database/database_helper.h"

#include "platform/private_files.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

const QString kBackupFolderName = QStringLiteral("BRIVANE ZURI ERP Client Backups");
const QString kConfigFileName = QStringLiteral("brivane_ostrel_server_backup_folder_config.json");

struct BackupFolderConfig {
    QString activeFolder;
    // Default, active, then the stored folders; no duplicates.
    QStringList knownFolders;
};

QString absolutePath(const QString &path)
{
    // Makes "/a/x/../b" and "/a/b" the same text. Symbolic links and letter case are left alone.
    // An empty path would become the current directory, so callers must rule that out first.
    return QDir::cleanPath(QDir(path).absolutePath());
}

void appendUnique(QStringList &list, const QString &value)
{
    // Exact, case-sensitive match; the first occurrence keeps its place, which the callers use to
    // put the default and active folders first.
    if (!list.contains(value))
        list << value;
}

QString backupFolderConfigFile()
{
    return QDir(DatabaseHelper::ostrelApplicationDirectory()).filePath(kConfigFileName);
}

QString jsonText(const nlohmann::ordered_json &value)
{
    // Null counts as no text. A string is unwrapped because dump would keep its quotes; other
    // values become their JSON text, so 12 gives "12".
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// A missing or unreadable file means: the default folder is active and the only one known.
BackupFolderConfig readBackupFolderConfig()
{
    // Stands outside the try block: without a Documents folder there is no fallback to return, so
    // the error reaches the caller.
    const QString defaultPath = absolutePath(DatabaseHelper::getDefaultBackupDirectory());
    const BackupFolderConfig fallback{defaultPath, {defaultPath}};
    try {
        QFile file(backupFolderConfigFile());
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return fallback;
        // With exceptions switched off, malformed JSON comes back as a discarded value, which the
        // next test turns into the fallback.
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
        if (json.is_discarded() || !json.is_object())
            return fallback;
        const auto known = json.find("known_folders");
        const bool hasKnown = known != json.end() && !known->is_null();
        // A missing or null list only means no extra folders, but one of another type rejects the
        // whole file, the active folder included.
        if (hasKnown && !known->is_array())
            return fallback;

        BackupFolderConfig config;
        const auto active = json.find("active_folder");
        const QString storedActive = active != json.end() ? jsonText(*active).trimmed() : QString();
        config.activeFolder = storedActive.isEmpty() ? defaultPath : storedActive;
        config.knownFolders = {defaultPath};
        appendUnique(config.knownFolders, config.activeFolder);
        if (hasKnown) {
            for (const auto &entry : *known) {
                const QString folder = jsonText(entry).trimmed();
                if (!folder.isEmpty())
                    appendUnique(config.knownFolders, folder);
            }
        }
        return config;
    } catch (const std::exception &) {
        return fallback;
    }
}

void writeBackupFolderConfig(const QString &activeFolder, const QStringList &folders)
{
    QStringList known;
    // Putting the active folder in front guarantees that it is listed even if the caller left it
    // out; the sort below then makes the stored order independent of how the list was built.
    for (const QString &folder : QStringList{activeFolder} + folders) {
        if (!folder.trimmed().isEmpty())
            appendUnique(known, folder);
    }
    std::sort(known.begin(), known.end());

    nlohmann::ordered_json config;
    config["active_folder"] = activeFolder.toStdString();
    config["known_folders"] = nlohmann::ordered_json::array();
    for (const QString &folder : known)
        config["known_folders"].push_back(folder.toStdString());
    config["updated_at"] = Timestamp::now().toStdString();

    // Written aside and renamed, so a failed write never leaves half a file.
    QSaveFile out(backupFolderConfigFile());
    const QByteArray bytes = QByteArray::fromStdString(config.dump(2));
    // Commit is reached only when every byte was accepted. On any earlier failure the previous
    // configuration stays in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw GeneralError(QStringLiteral("Unable to write ") + out.fileName() + QStringLiteral(": ") +
                           out.errorString());
    // Must follow the commit: until then the final name refers to the previous file, or to none.
    PrivateFiles::restrictFile(out.fileName());
}

QString modifiedText(const QFileInfo &info)
{
    // Milliseconds are scaled to the microseconds that Timestamp takes: 1500 ms becomes 1500000.
    return Timestamp::fromMicroseconds(info.lastModified().toMSecsSinceEpoch() * 1000);
}

} // namespace

QString DatabaseHelper::getDefaultBackupDirectory()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw GeneralError(QStringLiteral("The Documents folder is not available."));
    return QDir(documents).filePath(kBackupFolderName);
}

QString DatabaseHelper::getBackupDirectory()
{
    // Asking for the folder also creates it, so callers can write to the result at once; failure
    // is an exception, never an empty path.
    const QString folder = absolutePath(readBackupFolderConfig().activeFolder.trimmed());
    if (!PrivateFiles::makeFolder(folder))
        throw GeneralError(QStringLiteral("Could not create the backup folder ") + folder + QLatin1Char('.'));
    return folder;
}

QString DatabaseHelper::setBackupDirectory(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Backup folder path cannot be empty."));

    const BackupFolderConfig config = readBackupFolderConfig();
    // Read before the new choice is stored, so that the folder being left stays known and its
    // backups remain listed.
    const QString current = getBackupDirectory();
    const QString defaultPath = absolutePath(getDefaultBackupDirectory());

    QString target = absolutePath(trimmed);
    // Choosing "/data" yields a subfolder of it with the fixed name, while a path that already
    // ends in that name is kept. This prevents nesting when the active or default folder is chosen
    // again.
    if (QFileInfo(target).fileName() != kBackupFolderName)
        target = QDir::cleanPath(QDir(target).filePath(kBackupFolderName));
    PrivateFiles::makeFolder(target);
    // Judged by what is on disk, which also catches an ordinary file occupying that name.
    if (!QFileInfo(target).isDir())
        throw StateError(QStringLiteral("Could not create the selected backup folder."));

    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The time makes a clash with an existing file unlikely, which matters because opening
    // truncates. The name does not end in ".db", so a leftover would not be listed as a backup.
    const QString probePath =
        QDir(target).filePath(QStringLiteral(".brivane_erp_backup_write_test_") + QString::number(micros));
    bool writable = false;
    QString failure;
    {
        QFile probe(probePath);
        if (probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QByteArray text("BRIVANE ZURI ERP");
            // The flush hands the buffered bytes to the system, so that a refused write shows up
            // here and not unnoticed at close.
            writable = probe.write(text) == text.size() && probe.flush();
        }
        // Taken before close, which resets the error text.
        if (!writable)
            failure = probe.errorString();
        probe.close();
    }
    // Comes after the file is closed, since Windows may refuse to delete an open one, and before
    // the throw, so a failed test is tidied up too.
    if (QFileInfo::exists(probePath))
        QFile::remove(probePath);
    if (!writable)
        throw StateError(QStringLiteral("Selected backup folder is not writable. ") + failure);

    QStringList folders{defaultPath, current, target};
    for (const QString &known : config.knownFolders)
        folders << absolutePath(known);
    writeBackupFolderConfig(target, folders);
    return target;
}

QString DatabaseHelper::resetBackupDirectoryToDefault()
{
    // Takes the same write test as any other choice and keeps the known folders.
    return setBackupDirectory(getDefaultBackupDirectory());
}

QStringList DatabaseHelper::getKnownBackupDirectories()
{
    const BackupFolderConfig config = readBackupFolderConfig();
    const QString defaultPath = absolutePath(getDefaultBackupDirectory());
    const QString active = getBackupDirectory();

    QStringList ordered{defaultPath};
    appendUnique(ordered, active);
    for (const QString &known : config.knownFolders)
        appendUnique(ordered, absolutePath(known));

    QStringList others;
    bool activeExists = false;
    for (const QString &folder : ordered) {
        // Absent folders are left out of the answer but stay in the configuration, so a drive that
        // returns is found again.
        if (!QFileInfo(folder).isDir())
            continue;
        if (folder == active)
            activeExists = true;
        else
            others << folder;
    }
    std::sort(others.begin(), others.end(),
              [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    // With active "/m" and others "/z", "/B" and "/a", the result is "/m", "/a", "/B", "/z".
    if (activeExists)
        others.prepend(active);
    return others;
}

QStringList DatabaseHelper::getExistingBackupDirectories()
{
    const BackupFolderConfig config = readBackupFolderConfig();
    // Unlike getKnownBackupDirectories, this creates nothing and keeps the order default, active,
    // stored. The first two may be equal; the second appendUnique below removes the repeat.
    QStringList candidates{absolutePath(getDefaultBackupDirectory()), absolutePath(config.activeFolder.trimmed())};
    for (const QString &known : config.knownFolders)
        appendUnique(candidates, absolutePath(known));
    QStringList existing;
    for (const QString &folder : candidates) {
        if (QFileInfo(folder).isDir())
            appendUnique(existing, folder);
    }
    return existing;
}

QStringList DatabaseHelper::getBackupFiles()
{
    QMap<QString, QFileInfo> byPath;
    for (const QString &folder : getKnownBackupDirectories()) {
        const QDir dir(folder);
        if (!dir.isReadable())
            continue;
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
            const QString path = absolutePath(info.absoluteFilePath());
            const QString lower = path.toLower();
            // Tested in lower case, so "A.DB" is accepted while "a.partial.db" and the restore
            // files are not.
            if (!lower.endsWith(QLatin1String(".db")) || lower.endsWith(QLatin1String(".partial.db")) ||
                lower.contains(QLatin1String(".restore_pending_")) ||
                lower.contains(QLatin1String(".restore_rollback_")))
                continue;
            byPath.insert(path, info);
        }
    }
    QList<QFileInfo> files = byPath.values();
    // Newest first, with the path settling equal times so the order is repeatable. The background
    // check depends on this when it takes the first backup that passes.
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        if (ta != tb)
            return ta > tb;
        return a.absoluteFilePath() < b.absoluteFilePath();
    });
    QStringList paths;
    for (const QFileInfo &info : files)
        paths << absolutePath(info.absoluteFilePath());
    return paths;
}

nlohmann::ordered_json DatabaseHelper::describeValidBackup(const QString &file, nlohmann::ordered_json summary)
{
    const QFileInfo info(file);
    const QString folderPath = absolutePath(info.absolutePath());
    summary["file_name"] = info.fileName().toStdString();
    summary["file_path"] = absolutePath(info.absoluteFilePath()).toStdString();
    summary["folder_path"] = folderPath.toStdString();
    // Both sides come from absolutePath, so plain text comparison is enough.
    summary["is_active_folder"] = folderPath == getBackupDirectory();
    summary["modified_at"] = modifiedText(info).toStdString();
    return summary;
}

nlohmann::ordered_json DatabaseHelper::inspectBackupFile(const QString &file)
{
    const QFileInfo info(file);
    const QString fileName = info.fileName();
    const QString filePath = absolutePath(info.absoluteFilePath());
    const QString folderPath = absolutePath(info.absolutePath());
    try {
        return describeValidBackup(file, validateBackupFile(file));
    } catch (const std::exception &error) {
        // Looked up again because the file may have changed or vanished during validation; a
        // vanished one reports size 0 and an empty time. Entries built here carry no
        // "is_active_folder" key.
        const QFileInfo now(file);
        const bool exists = now.exists();
        nlohmann::ordered_json entry;
        entry["valid"] = false;
        entry["file_size"] = exists ? now.size() : 0;
        entry["file_name"] = fileName.toStdString();
        entry["file_path"] = filePath.toStdString();
        entry["folder_path"] = folderPath.toStdString();
        entry["modified_at"] = exists ? modifiedText(now).toStdString() : std::string();
        entry["error"] = error.what();
        return entry;
    }
}

} // namespace erp
