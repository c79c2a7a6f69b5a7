/*
 * Asks the user for a file or folder and returns its path, or nullopt when nothing was chosen. The
 * open and save methods configure a dialog of their own and hand it to runDialog, which blocks
 * until it closes; chooseFolder uses Qt's ready-made call instead. The parent is held weakly, so
 * once it is destroyed the dialogs simply open without one.
 */
#include "widgets/system_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace erp {

namespace {

// Expects a fully configured dialog. Cancelling, an empty selection and an empty path all give
// nullopt, so callers have one case to test.
std::optional<QString> runDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace

SystemFileDialogs::SystemFileDialogs(QWidget *parent) : m_parent(parent) {}

std::optional<QString> SystemFileDialogs::openFile(const QString &title, const QList<FileType> &types)
{
    return openFileIn(title, types, QString());
}

// An empty start folder means the user's Documents folder.
std::optional<QString> SystemFileDialogs::openFileIn(const QString &title, const QList<FileType> &types,
                                                     const QString &startFolder)
{
    QFileDialog dialog(m_parent.data(), title,
                       startFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                             : startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!types.isEmpty())
        dialog.setNameFilters(nameFilters(types));
    return runDialog(dialog);
}

std::optional<QString> SystemFileDialogs::saveFile(const QString &title, const QString &suggestedName,
                                                   const QList<FileType> &types)
{
    // Only the bare name is offered; a caller's text never picks the folder.
    const QString name = QFileInfo(suggestedName).fileName();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // "reports/may.xlsx" is offered as "may.xlsx" in Documents. Text ending in a slash has no bare
    // name, so the dialog opens on the folder alone.
    QFileDialog dialog(m_parent.data(), title, name.isEmpty() ? documents : documents + QLatin1Char('/') + name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!types.isEmpty()) {
        dialog.setNameFilters(nameFilters(types));
        // The first extension of the first type completes a name typed without one: "may" becomes
        // "may.xlsx". A first type without extensions adds nothing.
        if (!types.first().extensions.isEmpty())
            dialog.setDefaultSuffix(types.first().extensions.first());
    }
    return runDialog(dialog);
}

std::optional<QString> SystemFileDialogs::chooseFolder(const QString &title, const QString &startFolder)
{
    // An empty string is how Qt reports a cancelled choice. The start folder is passed on as it
    // is, without the fallback to Documents.
    const QString folder = QFileDialog::getExistingDirectory(m_parent.data(), title, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

// Extensions come without their dot: "Excel" with xlsx and xls gives "Excel (*.xlsx *.xls)". A
// type with no extensions matches every file, as in "All files (*)".
QStringList SystemFileDialogs::nameFilters(const QList<FileType> &types)
{
    QStringList filters;
    for (const FileType &type : types) {
        QStringList patterns;
        for (const QString &extension : type.extensions)
            patterns.append(QStringLiteral("*.") + extension);
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        filters.append(type.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}

} // namespace erp
