#pragma once

#include "database/sqlite/database.h"

namespace erp::test {

// Fails the running test when the account money kept in `db` differs from
// a recomputation from its records with the plain rules, as when a writer
// skipped the ledger. Called by the database fixtures' TearDown; a file
// without the kept tables (an old layout, a damaged file) is not checked.
void expectKeptMoneyMatchesRecords(Database &db);
// The same over the program's database, when it is open.
void expectProgramMoneyMatchesRecords();

} // namespace erp::test
