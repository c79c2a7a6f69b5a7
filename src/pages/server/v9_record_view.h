#pragma once

#include <QLabel>
#include <QWidget>

#include <nlohmann/json.hpp>

namespace erp {

// A read-only view of a version-9 record: one "<Label>: <value>" line per
// non-empty value in the record's order, and for a list value a heading with
// one nested card per record in it.
class V9Record : public QWidget {
    Q_OBJECT

public:
    explicit V9Record(const nlohmann::ordered_json &record, QWidget *parent = nullptr);
};

// One error line of the version-9 screens, in the error colour and set apart
// by a small gap.
class V9Error : public QLabel {
    Q_OBJECT

public:
    explicit V9Error(const QString &message, QWidget *parent = nullptr);
};

} // namespace erp
