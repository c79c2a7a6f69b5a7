#pragma once

#include "utils/row.h"

#include <QString>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

// Values of downloaded snapshots as the apply rules see them: JSON turned
// into row values (a JSON null stays a present, null value), the comparison
// under which 12 and 12.0 are equal, and the checks that name a wrong-typed
// field.
class DownloadValue {
public:
    // Objects become maps, lists become lists, scalars keep their kind.
    static QVariant fromJson(const nlohmann::ordered_json &json);
    static QVariant null();

    static bool isNull(const QVariant &value);
    static bool isNumber(const QVariant &value);
    static bool isText(const QVariant &value);
    static bool isMap(const QVariant &value);
    static bool isList(const QVariant &value);
    // An integer, or a real without a fraction.
    static std::optional<qint64> integer(const QVariant &value);
    // Equal as stored values: numbers by value whatever their kind, texts
    // as texts, null only to null.
    static bool same(const QVariant &left, const QVariant &right);
    // Exactly 64 characters of 0-9 and a-f.
    static bool isHex64(const QVariant &value);

    // "FormatException: <field> of <entity> #<id> is not <kind>."
    [[noreturn]] static void wrongType(const QString &field, const QString &entity, qint64 serverId,
                                       const QString &kind);
    // The value as an integer, null or 0 as none; a wrong kind fails as above.
    static std::optional<qint64> reference(const QVariant &value, const QString &field, const QString &entity,
                                           qint64 serverId);
};

} // namespace erp
