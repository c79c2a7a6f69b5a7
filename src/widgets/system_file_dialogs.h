#pragma once

#include "platform/file_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace erp {

// FileDialogs through the system's own dialogs (QFileDialog picks the
// desktop's native one where there is one).
class SystemFileDialogs : public FileDialogs {
public:
    explicit SystemFileDialogs(QWidget *parent = nullptr);

    std::optional<QString> openFile(const QString &title, const QList<FileType> &types) override;
    std::optional<QString> openFileIn(const QString &title, const QList<FileType> &types,
                                      const QString &startFolder) override;
    std::optional<QString> saveFile(const QString &title, const QString &suggestedName,
                                    const QList<FileType> &types) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startFolder) override;

    // "Excel (*.xlsx)" entries for the dialog's type list.
    static QStringList nameFilters(const QList<FileType> &types);

private:
    QPointer<QWidget> m_parent;
};

} // namespace erp
