#pragma once

#include <QFile>
#include <QString>
#include <QtEndian>

namespace erp::test {

// Puts a big-endian 32-bit word into a file at `offset`, as SQLite keeps
// its page numbers; false when the file cannot be written there.
inline bool writeFileWord(const QString &path, qint64 offset, quint32 value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    const quint32 bigEndian = qToBigEndian(value);
    return file.write(reinterpret_cast<const char *>(&bigEndian), 4) == 4;
}

// The big-endian 32-bit word at `offset`; 0 when it cannot be read.
inline quint32 readFileWord(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return 0;
    const QByteArray word = file.read(4);
    return word.size() == 4 ? qFromBigEndian<quint32>(word.constData()) : 0;
}

} // namespace erp::test
