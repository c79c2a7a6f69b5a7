#pragma once

#include "database/sync/upload_envelope.h"
#include "utils/row.h"

#include <QString>

#include <optional>

namespace erp {

// One queue row of an upload page as preparing left it: its frozen envelope,
// or the sentence that keeps it from being sent.
struct PreparedUpload {
    Row row;
    std::optional<UploadEnvelope> envelope;
    QString refusal;
    // The refusal sends the row to review; otherwise the row waits.
    bool review = false;
    // This page froze the envelope: it had none before.
    bool frozenHere = false;
};

// Whether a page's commit waits for the disk (Now), or returns once written
// and the caller runs Database::logSync() before it sends the page or goes on
// past it (Later): the sync cycle's window thread never waits on the disk.
enum class PageCommit { Now, Later };

// How sending one prepared row ended, recorded when its page is settled.
struct UploadOutcome {
    enum class Kind {
        // Never handed to the network: as if the page had not reached it.
        Untouched,
        // Handed to the network with no answer to record: stays frozen.
        Sent,
        Acknowledged,
        Failed,
    };
    Kind kind = Kind::Untouched;
    nlohmann::ordered_json answer;
    QString message;
    bool conflict = false;
    bool review = false;
    // The server asked for the envelope to be built again (424).
    bool release = false;

    static UploadOutcome acknowledged(nlohmann::ordered_json answer)
    {
        UploadOutcome out;
        out.kind = Kind::Acknowledged;
        out.answer = std::move(answer);
        return out;
    }
    static UploadOutcome failed(const QString &message, bool conflict = false, bool review = false)
    {
        UploadOutcome out;
        out.kind = Kind::Failed;
        out.message = message;
        out.conflict = conflict;
        out.review = review;
        return out;
    }
};

} // namespace erp
