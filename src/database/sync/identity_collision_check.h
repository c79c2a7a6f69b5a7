#pragma once

#include "utils/row.h"

#include <QString>
#include <QStringList>

namespace erp {

class SqlReader;

// Refuses a downloaded record that has no local mapping yet when the same
// business fact already exists locally: a row with the same natural identity,
// or unsent financial history of the same parent. Reads only.
class IdentityCollisionCheck {
public:
    struct NaturalIdentity {
        QString entity;
        QString table;
        QStringList columns;
        bool anyColumn = false; // OR instead of AND
    };
    static const QList<NaturalIdentity> &naturalIdentities();

    // Passes when the record may be inserted; fails with the review message
    // otherwise. data holds server ids in its reference columns.
    static void check(const SqlReader &db, const QString &entity, const Row &data, qint64 serverId);
};

} // namespace erp
