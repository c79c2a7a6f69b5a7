#pragma once

#include "support/fake_company_server.h"
#include "support/fake_server_job_cards.h"
#include "support/fake_server_masters.h"
#include "support/fake_server_sales.h"
#include "support/fake_server_v9_modules.h"

#include <QString>

#include <memory>

namespace erp::test {

// One company on the fake company server, for trying the program by hand:
// an owner and a staff member who sign in with a password, the device
// sign-in that "remember me" uses, a few customers, products, sales invoices
// and job cards, and every version-9 module (empty until written to). New
// sales and job cards are kept while the server runs.
class FakeCompany {
public:
    static inline const char *const kCompanyId = "5b1e8c1a-4d0f-4c8e-9a51-1f0c2d7e6a10";
    static inline const char *const kCompanyName = "Sri Murugan Electronics";

    // Listens on 127.0.0.1 at the port (0: a free one).
    explicit FakeCompany(quint16 port = 0);

    FakeCompanyServer &server() { return *m_server; }

    // The people who can sign in, one a line, as the README shows them.
    static QString signInText();

private:
    void seed();
    void answerSignIn();
    void answerWrites();

    std::unique_ptr<FakeCompanyServer> m_server;
    FakeServerMasters m_masters;
    FakeServerJobCards m_jobCards{&m_masters};
    FakeServerSales m_sales;
    FakeServerV9Modules m_modules;
    qint64 m_nextBill = 43;
};

} // namespace erp::test
