#pragma once

#include "support/fake_answer.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

struct FakeRequest;
class FakeServerMasters;

// The job cards of the fake company server, as the real server's routes
// behave: a list filtered by "search", "status" and "category" and paged by
// "limit" and "offset"; a create that stores the card with a new id and
// number ("JC-<id>") and answers it under "job_card"; parts and labour
// lines stored under their card with ids of their own; one card with its
// lines and status history, and its change, which notes a new status in the
// history and echoes the id; and each card's device login details, stored,
// answered with the card's id and deleted.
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
    // Stores a part or labour line under a card as given.
    void addPart(qint64 jobCardId, nlohmann::ordered_json line) { m_lines.append({jobCardId, true, std::move(line)}); }
    void addLabour(qint64 jobCardId, nlohmann::ordered_json line)
    {
        m_lines.append({jobCardId, false, std::move(line)});
    }
    // Appends an entry to a card's status history.
    void addHistory(qint64 jobCardId, nlohmann::ordered_json entry);
    // The card with this id; null when there is none.
    nlohmann::ordered_json card(qint64 jobCardId) const;
    // The login details stored for a card; null when none are.
    nlohmann::ordered_json credentials(qint64 jobCardId) const { return m_credentials.value(jobCardId); }
    void setCredentials(qint64 jobCardId, nlohmann::ordered_json values) { m_credentials[jobCardId] = values; }

    // True for "/api/v1/job-cards" (GET, POST), "/<id>" (GET, PATCH), its
    // "/<id>/parts" and "/<id>/labour" (POST) and "/<id>/credentials" (GET,
    // PUT, DELETE).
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
    FakeAnswer detail(qint64 jobCardId) const;
    FakeAnswer change(const FakeRequest &request, qint64 jobCardId);
    FakeAnswer loginDetails(const FakeRequest &request, qint64 jobCardId);
    nlohmann::ordered_json *find(qint64 jobCardId);
    QList<nlohmann::ordered_json> linesOf(qint64 jobCardId, bool part) const;

    const FakeServerMasters *m_masters;
    QList<nlohmann::ordered_json> m_cards;
    QList<Line> m_lines;
    QHash<qint64, QList<nlohmann::ordered_json>> m_history;
    QHash<qint64, nlohmann::ordered_json> m_credentials;
    qint64 m_nextId = 1;
    qint64 m_nextLineId = 1;
};

} // namespace erp::test
