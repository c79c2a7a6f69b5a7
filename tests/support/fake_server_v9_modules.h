#pragma once

#include "support/fake_answer.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

struct FakeRequest;

// The version-9 module tables of the fake company server, one per module
// path served: the list (exact-match filters on any key, "limit" and
// "offset"), one record, creates (POST or PUT on the path, {"values": ...}
// unwrapped) that store the record under a new id, and edits (PATCH on
// path/<id>) that merge the sent values.
class FakeServerV9Modules {
public:
    // Serves the path (an empty table until rows are added).
    void serve(const QString &path) { m_tables[path]; }
    // Stores a row under the next id; answers the id.
    qint64 add(const QString &path, const nlohmann::ordered_json &row);
    const QList<nlohmann::ordered_json> &rows(const QString &path) const;

    // The next write of the path is stored (it arrived) but answered with
    // `answer` (its answer was lost); a replay of its key and body gets the
    // answer the write would have had.
    void loseNextWriteAnswer(const QString &path, const FakeAnswer &answer);

    bool handles(const FakeRequest &request) const;
    FakeAnswer answer(const FakeRequest &request);

private:
    // The served path and record id of a request path; id 0 for the path.
    bool route(const FakeRequest &request, QString *path, qint64 *id) const;

    QHash<QString, QList<nlohmann::ordered_json>> m_tables;
    QHash<QString, FakeAnswer> m_lostAnswers;
    qint64 m_nextId = 1;
};

} // namespace erp::test
