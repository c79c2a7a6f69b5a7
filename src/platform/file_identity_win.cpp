// Windows keeps no change time that programs cannot set; the size,
// modification time and header of the stamp stand alone there.
#include "platform/file_identity.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

namespace erp {

FileIdentity FileIdentity::of(const QString &path)
{
    Q_UNUSED(path);
    return FileIdentity();
}

} // namespace erp

#endif // Q_OS_WIN
