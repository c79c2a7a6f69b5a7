// FlushFileBuffers on the file; NTFS keeps the folder's names in its own log.
#include "platform/durable_files.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QDir>

#include <windows.h>

namespace erp {

bool DurableFiles::syncFileNow(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    HANDLE file =
        CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
}

bool DurableFiles::syncFolderNow(const QString &path)
{
    Q_UNUSED(path);
    return true;
}

} // namespace erp

#endif // Q_OS_WIN
