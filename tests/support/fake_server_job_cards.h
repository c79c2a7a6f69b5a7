#pragma once

#include "support/fake_answer.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

struct FakeRequest;
class FakeServerMasters;

// The job cards of the fake company server, as the real server's routes
// behave: a list filtered by "search", "status" and "category" and paged by
// "limit" and "offset"; a create that stores the card with a new id and
// number ("JC-<id>") and answers it under "job_card"; and parts and labour
// lines stored under their card with ids of their own.
class FakeServerJobCards {
public:
    // Customer names for new cards come from these masters when given.
    explicit FakeServerJobCards(const FakeServerMasters *masters = nullptr) : m_masters(masters) {}

    // Stores a card (given an id when it has none); answers its id.
    qint64 add(nlohmann::ordered_json card);
    const QList<nlohmann::ordered_json> &cards() const { return m_cards; }
    // The lines stored under a card, in the order they arrived.
    QList<nlohmann::ordered_json> parts(qint64 jobCardId) const;
    QList<nlohmann::ordered_json> labour(qint64 jobCardId) const;

    // True for "/api/v1/job-cards" (GET, POST) and its "/<id>/parts" and
    // "/<id>/labour" (POST).
    bool handles(const FakeRequest &request) const;
    FakeAnswer answer(const FakeRequest &request);

private:
    struct Line {
        qint64 jobCardId;
        bool part;
        nlohmann::ordered_json line;
    };

    FakeAnswer list(const FakeRequest &request) const;
    FakeAnswer create(const FakeRequest &request);
    FakeAnswer addLine(const FakeRequest &request, qint64 jobCardId, bool part);
    QList<nlohmann::ordered_json> linesOf(qint64 jobCardId, bool part) const;

    const FakeServerMasters *m_masters;
    QList<nlohmann::ordered_json> m_cards;
    QList<Line> m_lines;
    qint64 m_nextId = 1;
    qint64 m_nextLineId = 1;
};

} // namespace erp::test
