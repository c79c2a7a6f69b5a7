#pragma once

#include "pages/server/server_paged_load.h"

#include <QString>

namespace erp {

// What a server page that reads through its `ServerPagedLoad` says about the
// read: whether one runs and the sentence of its last failure. A page whose
// user may not read has no load, and neither reads nor fails.
class ServerReadingPage {
public:
    bool isLoading() const { return m_load && m_load->isLoading(); }
    QString errorText() const { return m_load ? m_load->errorText() : QString(); }

protected:
    ~ServerReadingPage() = default;

    ServerPagedLoad *m_load = nullptr;
};

} // namespace erp
