#pragma once

#include <QLabel>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace erp {

struct V9RecordPiece;

// A small read-only version-9 record laid out in widgets, for a form that
// shows one record among its fields (a payroll preview): one
// "<Label>: <value>" line per non-empty value in the record's order, and for
// a list value a heading with one nested card per record in it. Screens
// that show long lists use V9RecordList, which draws the same pieces.
class V9Record : public QWidget {
    Q_OBJECT

public:
    explicit V9Record(const nlohmann::ordered_json &record, QWidget *parent = nullptr);

private:
    // A record nested in a card: its cards take the outermost record's
    // style, so no card carries a style sheet of its own.
    V9Record(const std::vector<V9RecordPiece> &pieces, QWidget *parent, bool nested);
};

// One error line of the version-9 screens, in the error colour and set apart
// by a small gap.
class V9Error : public QLabel {
    Q_OBJECT

public:
    explicit V9Error(const QString &message, QWidget *parent = nullptr);
};

} // namespace erp
