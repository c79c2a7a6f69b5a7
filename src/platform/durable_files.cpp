#include "platform/durable_files.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace erp {

bool DurableFiles::copyFile(const QString &from, const QString &to, QString *error, bool *noSpace)
{
    std::error_code code;
    std::filesystem::copy_file(QFileInfo(from).filesystemFilePath(), QFileInfo(to).filesystemFilePath(),
                               std::filesystem::copy_options::overwrite_existing, code);
    if (code && error)
        *error = QString::fromStdString(code.message());
    if (noSpace)
        *noSpace = code == std::errc::no_space_on_device;
    return !code;
}

} // namespace erp
