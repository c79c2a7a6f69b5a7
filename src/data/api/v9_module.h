#pragma once

#include "data/api/ostrel_server_user.h"
#include "models/server/v9_field.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// One table of the company server's version-9 API, as the generic list,
// detail and form screens need it. Records are constants of V9Catalogue.
struct V9Module {
    // Below "api/v1/": the list is GET path, a record GET path/id, a create
    // createMethod on path and an edit PATCH path/id.
    QString path;
    QString title;
    // The permission that opens the module to a user who is not privileged.
    QString accessModule;
    bool allBranchesOnly = false;
    // Creates and edits send {"values": map} instead of the map.
    bool wrapValues = false;
    bool editable = false;
    bool cancellable = false;
    QString createMethod = QStringLiteral("POST");
    // The form in display order; none means the module is list-only.
    QList<V9Field> fields;
    // Query keys the list offers as optional record-ID filters.
    QStringList filterKeys;

    // Whether the server user may use the module. The role is upper-cased
    // as it is, and the all-branches test reads the scope untrimmed: a
    // role or scope typed with blanks around it does not count.
    bool allows(const OstrelServerUser &user) const;
    // The field of a key; none when the module has no such field.
    const V9Field *field(const QString &key) const;
};

} // namespace erp
