#include "data/api/ostrel_json_writer.h"

namespace erp {

QByteArray OstrelJsonWriter::write(const nlohmann::ordered_json &value)
{
    // nlohmann's compact dump already follows these rules: it keeps the
    // insertion order of ordered_json, prints integers as integers, reals by
    // the shortest round trip with ".0" for whole values, and escapes nothing
    // but the quote, the backslash and control characters when ensure_ascii
    // is off. Invalid UTF-8 in a text is refused rather than sent.
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace erp
