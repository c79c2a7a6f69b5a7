#pragma once

#include "database/sqlite/database.h"

#include <QString>

#include <memory>

namespace erp::test {

// Builds a database file of an older layout the way the program grew it: the
// first-version customers table plus the earliest product and bill layouts,
// then the upgrade steps up to `version`, with a few rows of data.
void buildVersionFile(const QString &path, int version);

// Schema text and row counts of every table, to compare two states of a file.
QString schemaFingerprint(const SqlReader &db);

// Prepares a connection as the running program has it once its dashboard has
// shown: the customer due total read, so the connection's change record
// (temporary triggers on bills, receipts, customers and returns) is in place
// under every write the test makes.
void prepareLikeTheProgram(Database &db);

// The shared database of the test's HOME, opened by DatabaseHelper and
// prepared as above.
Database &programDatabase();

// Fails the running test when the parties' kept balances differ from a recount
// of the base rows (a writer that bypassed the ledger): the money fixtures
// call it as each test ends.
void expectKeptFiguresAgree(const SqlReader &db);
// The same over the program's open database, when one is open.
void expectProgramFiguresAgree();

// Opens a file of the test's own (not through DatabaseHelper).
std::unique_ptr<Database> openFile(const QString &path);

} // namespace erp::test
