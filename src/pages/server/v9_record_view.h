#pragma once

#include <QHash>
#include <QLabel>
#include <QWidget>

#include <nlohmann/json.hpp>

class QVBoxLayout;

namespace erp {

// A read-only view of a version-9 record: one "<Label>: <value>" line per
// non-empty value in the record's order, and for a list value a heading with
// one nested card per record in it.
class V9Record : public QWidget {
    Q_OBJECT

public:
    explicit V9Record(const nlohmann::ordered_json &record, QWidget *parent = nullptr);

    // Adds cards for these records after the last card of the list under
    // `key` (a new list at the end when the record had none), so a grown
    // list costs only its new cards.
    void appendToList(const QString &key, const nlohmann::ordered_json &elements);

private:
    // A record nested in a card: its cards take the outermost record's
    // style, so no card carries a style sheet of its own (which would make
    // every card re-polish as the view grows).
    V9Record(const nlohmann::ordered_json &record, QWidget *parent, bool nested);
    void build(const nlohmann::ordered_json &record);
    QWidget *addHeading(const QString &key, int at);
    int addCards(const QString &key, const nlohmann::ordered_json &elements, int at);

    QVBoxLayout *m_column = nullptr;
    // The last widget shown for each list value, by key.
    QHash<QString, QWidget *> m_listEnds;
};

// One error line of the version-9 screens, in the error colour and set apart
// by a small gap.
class V9Error : public QLabel {
    Q_OBJECT

public:
    explicit V9Error(const QString &message, QWidget *parent = nullptr);
};

} // namespace erp
