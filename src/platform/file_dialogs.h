#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace erp {

// The system's open, save and folder dialogs. Screens take this interface so
// that tests can answer in the user's place.
class FileDialogs {
public:
    // One entry of the dialog's file-type list, such as {"Excel", {"xlsx"}}.
    struct FileType {
        QString label;
        QStringList extensions; // without the dot
    };

    virtual ~FileDialogs() = default;

    // The chosen existing file, or none when the user cancelled; the dialog
    // starts in the user's Documents folder.
    virtual std::optional<QString> openFile(const QString &title, const QList<FileType> &types) = 0;
    // The same, starting in startFolder (Documents when empty). Dialogs that
    // keep no folder of their own answer as openFile.
    virtual std::optional<QString> openFileIn(const QString &title, const QList<FileType> &types,
                                              const QString &startFolder)
    {
        (void)startFolder;
        return openFile(title, types);
    }
    // The path to write to, or none when the user cancelled. suggestedName is
    // a bare file name offered in the user's Documents folder; a name typed
    // without an extension gets the first type's first extension.
    virtual std::optional<QString> saveFile(const QString &title, const QString &suggestedName,
                                            const QList<FileType> &types) = 0;
    // The chosen folder, or none when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) = 0;

protected:
    FileDialogs() = default;
    FileDialogs(const FileDialogs &) = default;
    FileDialogs &operator=(const FileDialogs &) = default;
};

} // namespace erp
