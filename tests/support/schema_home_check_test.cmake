# The schema-home check on small trees: it passes a schema made and altered in
# src/database/schema and a TEMP table a read makes for itself, and fails a
# table created or altered, an index or a trigger made anywhere else, and an
# index name given two definitions.
#   cmake -DSUPPORT=<tests/support> -DWORK=<scratch folder> -P schema_home_check_test.cmake
include("${SUPPORT}/tree_check_cases.cmake")
set(check "${SUPPORT}/schema_home_check.cmake")

tree_check_case(NAME "a schema made and altered in its folder" CHECK "${check}" WORK "${WORK}" EXPECT pass
    FILES
    "database/schema/core_schema_sales.cpp"
    "db.execute(QStringLiteral(\"CREATE TABLE IF NOT EXISTS bills (id INTEGER PRIMARY KEY)\"))
db.execute(QStringLiteral(\"CREATE INDEX IF NOT EXISTS idx_bills_date ON bills(bill_date)\"))"
    "database/schema/migration_steps.cpp"
    "db.execute(QStringLiteral(\"ALTER TABLE bill_items ADD COLUMN item_type TEXT\"))"
    "database/reports/report_store.cpp"
    "db.execute(QStringLiteral(\"CREATE TEMP TABLE period_bills (id INTEGER)\"))
db.rawQuery(QStringLiteral(\"SELECT * FROM bills\"))")

tree_check_case(NAME "a store that alters a table" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/database/sales/customer_document_store.cpp: txn.execute(QStringLiteral(\"ALTER TABLE bill_items ADD COLUMN item_type"
    FILES
    "database/sales/customer_document_store.cpp"
    "txn.execute(QStringLiteral(\"ALTER TABLE bill_items ADD COLUMN item_type TEXT NOT NULL DEFAULT 'Product'\"))")

tree_check_case(NAME "a store that creates a table" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/database/crm/lead_store.cpp: db.execute(QStringLiteral(\"CREATE TABLE IF NOT EXISTS crm_notes"
    FILES
    "database/crm/lead_store.cpp"
    "db.execute(QStringLiteral(\"CREATE TABLE IF NOT EXISTS crm_notes (id INTEGER PRIMARY KEY)\"))")

tree_check_case(NAME "a service that creates an index" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/services/sync/pull.cpp: db.execute(QStringLiteral(\"CREATE UNIQUE INDEX idx_pull_key"
    FILES
    "services/sync/pull.cpp" "db.execute(QStringLiteral(\"CREATE UNIQUE INDEX idx_pull_key ON pulls(key)\"))")

tree_check_case(NAME "a header that creates a trigger" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/database/accounts/marks.h: const char *kMark = \"CREATE TRIGGER money_mark"
    FILES
    "database/accounts/marks.h" "const char *kMark = \"CREATE TRIGGER money_mark AFTER INSERT ON expenses BEGIN END\"")

tree_check_case(NAME "an index name with two definitions" CHECK "${check}" WORK "${WORK}"
    EXPECT "index idx_bills_date is made in two places"
    FILES
    "database/schema/core_schema_sales.cpp"
    "db.execute(QStringLiteral(\"CREATE INDEX IF NOT EXISTS idx_bills_date ON bills(bill_date)\"))"
    "database/schema/report_indexes.cpp"
    "db.execute(QStringLiteral(\"CREATE INDEX IF NOT EXISTS idx_bills_date ON bills(bill_date, id)\"))")

tree_check_report()
