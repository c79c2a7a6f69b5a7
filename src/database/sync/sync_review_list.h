#pragma once

#include <QList>
#include <QString>

namespace erp {

class SqlReader;

// Where a row of the review list comes from: the outbox (a person may check
// it resolved), a download the device could not apply, or a message of the
// return upload.
enum class SyncReviewSource { Outbox = 0, Download = 1, ReturnMessage = 2 };

struct SyncReviewRow {
    QString entity;
    qint64 id = 0;
    QString message;
    SyncReviewSource source = SyncReviewSource::Outbox;
};

// Every record that needs a person's attention, in one read: outbox rows in
// review or conflict, download issues, return upload messages and return
// download issues, by entity and then id. A source whose table does not exist
// in this file is left out rather than failing the whole list.
class SyncReviewList {
public:
    static constexpr int kLimit = 200;

    explicit SyncReviewList(const SqlReader &db) : m_db(db) {}

    QList<SyncReviewRow> reviews(int limit = kLimit) const;

private:
    const SqlReader &m_db;
};

} // namespace erp
