/*
 * Turns typed line fields into numbers, with a marker value for text that does not parse, and
 * turns a number back into text through the JSON writer.
 */
#include "models/server/server_line_text.h"

#include "utils/json_writer.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

qint64 ServerLineText::quantity(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double ServerLineText::decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : -1.0;
}

QString ServerLineText::decimalText(double value)
{
    // The JSON writer already writes reals this way.
    return JsonWriter::text(nlohmann::ordered_json(value));
}

} // namespace erp
