#pragma once

#include "data/api/ostrel_server_master.h"

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// One field of a server master record with its entry rule; the master edit
// form uses validate() as its field validator.
struct OstrelServerField {
    QString key;
    QString label;
    std::optional<int> maxLength;
    bool required = false;
    bool numeric = false;
    bool whole = false;
    std::optional<int> maximum;
    // What a new record's form starts with ("0" for numeric fields).
    QString defaultText;

    // A message, or none when the text (none for a null value) is acceptable.
    std::optional<QString> validate(const std::optional<QString> &text) const;

    // The fields of a master, in form order.
    static const QList<OstrelServerField> &fieldsOf(OstrelServerMaster::Kind master);
};

} // namespace erp
