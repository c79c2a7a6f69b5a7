#pragma once

#include "support/fake_answer.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

struct FakeRequest;

// The customer and product lists of the fake company server: paged lists
// with a search ("q", "limit", "offset"), creates that store the record with
// a new id, and reads and changes (PATCH) of one record by id, as the real
// server's master routes behave.
class FakeServerMasters {
public:
    enum class Kind { customers, products };

    // Stores a row (given an id when it has none); answers its id.
    qint64 add(Kind kind, nlohmann::ordered_json row);
    void remove(Kind kind, qint64 id);
    const QList<nlohmann::ordered_json> &rows(Kind kind) const
    {
        return kind == Kind::customers ? m_customers : m_products;
    }

    // The next create of the kind stores its record `copies` times (the
    // write arrived) and then answers with `answer` (its answer was lost).
    void loseNextCreateAnswer(Kind kind, const FakeAnswer &answer, int copies = 1);

    // True for "/api/v1/customers" and "/api/v1/products", GET or POST, and
    // for "/api/v1/customers/<id>" and "/api/v1/products/<id>", GET or PATCH.
    bool handles(const FakeRequest &request) const;
    FakeAnswer answer(const FakeRequest &request);

private:
    QList<nlohmann::ordered_json> &list(Kind kind) { return kind == Kind::customers ? m_customers : m_products; }
    static bool matches(const nlohmann::ordered_json &row, const QString &query);
    // The id of a one-record path, or 0.
    static qint64 recordIdOf(const QString &path);
    FakeAnswer recordAnswer(Kind kind, qint64 id, const FakeRequest &request);

    QList<nlohmann::ordered_json> m_customers;
    QList<nlohmann::ordered_json> m_products;
    qint64 m_nextId = 1;
    struct LostAnswer {
        Kind kind;
        FakeAnswer answer;
        int copies;
    };
    QList<LostAnswer> m_lostAnswers;
};

} // namespace erp::test
