#pragma once

#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace erp {

struct ServerRecordPiece;

// A small read-only version-9 record laid out in widgets, for a form that
// shows one record among its fields (a payroll preview): one
// "<Label>: <value>" line per non-empty value in the record's order, and for
// a list value a heading with one nested card per record in it. Screens
// that show long lists use ServerRecordValueList, which draws the same pieces.
class ServerRecordValues : public QWidget {
    Q_OBJECT

public:
    explicit ServerRecordValues(const nlohmann::ordered_json &record, QWidget *parent = nullptr);

private:
    // A record nested in a card: its cards take the outermost record's
    // style, so no card carries a style sheet of its own.
    ServerRecordValues(const std::vector<ServerRecordPiece> &pieces, QWidget *parent, bool nested);
};

} // namespace erp
