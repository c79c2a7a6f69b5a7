// The lock as a lock file opened without sharing: no other process can open
// it while this handle lives, and Windows closes the handle when we end.
#include "platform/data_folder_lock.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QDir>

#include <windows.h>

namespace erp {

DataFolderLock::DataFolderLock(const QString &folder) : m_folder(folder) {}

DataFolderLock::~DataFolderLock()
{
    release();
}

DataFolderLock::State DataFolderLock::tryAcquire()
{
    if (m_held)
        return State::Acquired;
    const QString path = QDir::toNativeSeparators(QDir(m_folder).filePath(QString::fromLatin1(kFileName)));
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION)
            return State::Busy;
        m_error = QStringLiteral("Windows error %1").arg(static_cast<qulonglong>(code));
        return State::Failed;
    }
    m_handle = reinterpret_cast<qintptr>(file);
    m_held = true;
    return State::Acquired;
}

void DataFolderLock::release()
{
    if (m_handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
        m_handle = -1;
    }
    m_held = false;
}

} // namespace erp

#endif // Q_OS_WIN
