# The include check on small trees: it passes includes that run one way and
# fails a ring of any length between folders, naming its path and the files
# that make it, and an include against the allow list.
#   cmake -DSUPPORT=<tests/support> -DWORK=<scratch folder> -P include_direction_check_test.cmake
include("${SUPPORT}/tree_check_cases.cmake")
set(check "${SUPPORT}/include_direction_check.cmake")

tree_check_case(NAME "includes that run one way" CHECK "${check}" WORK "${WORK}" EXPECT pass
    FILES
    "models/products/product.h" "#include \"utils/money.h\""
    "models/sales/bill_line.h" "#include \"models/products/product.h\""
    "database/sales/sale_store.cpp" "#include \"models/sales/bill_line.h\"\n#include \"database/products/stock.h\""
    "database/products/stock.h" "#include \"models/products/product.h\""
    "utils/money.h" "#pragma once")

tree_check_case(NAME "two folders that include each other" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/pages/billing > src/pages/customer > src/pages/billing"
    FILES
    "pages/billing/new_bill_page.cpp" "#include \"pages/customer/customer_picker.h\""
    "pages/customer/customer_picker.h" "#include \"pages/billing/bill_preview.h\""
    "pages/billing/bill_preview.h" "#pragma once")

tree_check_case(NAME "a ring of three folders" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/models/customers > src/models/sales > src/models/products > src/models/customers"
        "src/models/products/product_rules.cpp includes \"models/customers/customer_rules.h\""
    FILES
    "models/customers/customer_rules.h" "#include \"models/sales/bill_line.h\""
    "models/sales/bill_line.h" "#include \"models/products/product.h\""
    "models/products/product.h" "#pragma once"
    "models/products/product_rules.cpp" "#include \"models/customers/customer_rules.h\"")

tree_check_case(NAME "a ring of four folders beside a one-way include" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/database/accounts > src/database/loans > src/database/staff > src/database/sync > src/database/accounts"
    FILES
    "database/accounts/ledger.cpp" "#include \"database/loans/loan_store.h\""
    "database/loans/loan_store.h" "#include \"database/staff/payroll.h\""
    "database/staff/payroll.h" "#include \"database/sync/outbox.h\""
    "database/sync/outbox.h" "#include \"database/accounts/ledger.h\""
    "database/accounts/ledger.h" "#pragma once"
    "database/sales/sale_store.cpp" "#include \"database/accounts/ledger.h\"")

tree_check_case(NAME "a ring through the files directly in a top folder" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/database > src/database/schema > src/database/sqlite > src/database"
    FILES
    "database/helper.cpp" "#include \"database/schema/creation.h\""
    "database/schema/creation.h" "#include \"database/sqlite/handle.h\""
    "database/sqlite/handle.h" "#include \"database/helper.h\""
    "database/helper.h" "#pragma once")

tree_check_case(NAME "a rule that includes a store" CHECK "${check}" WORK "${WORK}"
    EXPECT "src/models/sales/bill_rules.cpp: models may not include database"
    FILES
    "models/sales/bill_rules.cpp" "#include \"database/sales/sale_store.h\""
    "database/sales/sale_store.h" "#pragma once")

tree_check_report()
