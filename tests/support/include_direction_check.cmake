# Fails on an include that runs the wrong way between the folders of src/.
# 1. Each of the nine top folders may include only the folders on its allow
#    list (its own always): rules stay testable without a database, stores
#    without screens, and the operating-system layer stands alone.
# 2. The folders at the second level (src/<a>/<b>, or src/<a> for the files
#    directly in it) include each other in no ring of any length: not
#    a > b > a, nor a > b > c > a, and so on. A pair on the exception list
#    below, with the reason it still stands, is one known ring: its two
#    directions are set aside before rings are looked for, so a longer ring
#    still fails. A ring is shown as its path, each step with a file making it.
#   cmake -DSOURCE=<src folder> -P include_direction_check.cmake
# -DWITHOUT_EXCEPTIONS=ON checks a tree that is not this program's (the
# check's own test writes small ones) with an empty exception list.
cmake_policy(SET CMP0057 NEW)
set(folders main pages widgets services data database models utils platform config)
set(allowed_main "pages|widgets|services|data|database|models|utils|platform|config")
set(allowed_pages "widgets|services|data|database|models|utils|platform|config")
set(allowed_widgets "services|data|database|models|utils|platform|config")
set(allowed_services "data|database|models|utils|platform|config")
set(allowed_data "database|models|utils|platform|config")
set(allowed_config "utils|platform")
set(allowed_database "models|utils|platform")
set(allowed_models "utils|platform")
set(allowed_utils "platform")
set(allowed_platform "")

# Pairs of second-level folders that still include each other, each with why
# (no semicolon in a reason: it would split the list).
# Remove a pair once its cycle is broken; the check fails on a listed pair
# that no longer includes both ways, so the list cannot go stale.
set(exceptions
    "database|database/schema" "DatabaseHelper runs the schema, and creation and migration read its version and file rules"
    "database/accounts|database/loans" "loan payments settle through the account money ledger, and the monthly requirement reads loan EMIs"
    "database/accounts|database/returns" "return refunds settle through the account money ledger, and the ledger's rules read return refunds"
    "database/accounts|database/staff" "payroll and advances settle through the account money ledger, and the ledger's rules read staff money"
    "database/accounts|database/purchases" "purchase payments settle through the payment settlement store, and the monthly requirement reads supplier dues"
    "database/accounts|database/sales" "sale cancellations settle through the payment settlement store, which reads customer documents"
    "database/customers|database/dashboard" "the customer list shares the dashboard's date SQL, and dashboard figures read the customer due tally"
    "database/customers|database/sales" "customer payments post against sales documents, and sales documents create their customer"
    "database/customers|database/service" "job card invoices post customer payments, and customer history reads job card credentials"
    "database/dashboard|database/schema" "the dashboard indexes are built from the dashboard's date SQL and built again on demand"
    "database/esavai|database/sync" "the E-Sevai stores are one of the sync streams the outbox and download dispatch to"
    "database/products|database/sync" "product merges read sync records, and serial inventory sync applies product consolidation"
    "database/returns|database/sales" "a bill's return projection reads returns, and return history searches the bill index"
    "database/sales|database/service" "job card invoices are sales documents, and a job card's stock moves with its quotation"
    "pages/server|pages/settings" "the server workspace opens the staged sync page, and settings opens the server workspace"
    "services/session|services/sync" "the session owns the sync controller, which reads the staff lease and the secure store")
if(WITHOUT_EXCEPTIONS)
    set(exceptions "")
endif()

set(problems "")
set(edges "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE files "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
    if(NOT files)
        message(FATAL_ERROR "No sources under ${SOURCE}/${folder}")
    endif()
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown "${SOURCE}" "${file}")
        # src/<a>/<b>/x.h is in <a>/<b>; src/<a>/x.h in <a>.
        string(REGEX REPLACE "/[^/]*$" "" from "${shown}")
        string(REGEX MATCH "^[^/]+(/[^/]+)?" from "${from}")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${include}")
            string(REGEX MATCH "^[^/]+" top "${target}")
            list(FIND folders "${top}" known)
            if(known EQUAL -1)
                continue()
            endif()
            if(NOT top STREQUAL folder AND NOT top MATCHES "^(${allowed_${folder}})$")
                list(APPEND problems "src/${shown}: ${folder} may not include ${top}: \"${target}\"")
            endif()
            string(REGEX REPLACE "/[^/]*$" "" to "${target}")
            if(to STREQUAL target)
                continue()
            endif()
            string(REGEX MATCH "^[^/]+(/[^/]+)?" to "${to}")
            if(NOT to STREQUAL from)
                list(APPEND edges "${from}>${to}")
                if(NOT DEFINED "made_by_${from}+${to}")
                    set("made_by_${from}+${to}" "src/${shown} includes \"${target}\"")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

list(REMOVE_DUPLICATES edges)
set(mutual "")
foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" ends "${edge}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    if("${to}>${from}" IN_LIST edges AND from STRLESS to)
        list(APPEND mutual "${from}|${to}")
    endif()
endforeach()

set(listed "")
list(LENGTH exceptions count)
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
        list(GET exceptions ${index} pair)
        list(APPEND listed "${pair}")
        if(NOT pair IN_LIST mutual)
            list(APPEND problems "exception ${pair} no longer includes both ways: remove it from the list")
        endif()
    endforeach()
endif()

# The graph rings are looked for in: every edge but the listed pairs'.
set(nodes "")
foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" ends "${edge}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    if("${from}|${to}" IN_LIST listed OR "${to}|${from}" IN_LIST listed)
        continue()
    endif()
    list(APPEND "next_${from}" "${to}")
    list(APPEND nodes "${from}" "${to}")
endforeach()
list(REMOVE_DUPLICATES nodes)
list(SORT nodes)

# Each folder in name order: the shortest ring back to it through the folders
# not yet taken. A ring is found from its first folder, so each is shown once
# and every ring makes the check fail.
set(taken "")
foreach(start IN LISTS nodes)
    set(queue "${start}")
    set(visited "${start}")
    set(closing "")
    while(queue AND NOT closing)
        list(POP_FRONT queue node)
        set(targets ${next_${node}})
        list(SORT targets)
        foreach(to IN LISTS targets)
            if(to STREQUAL start)
                set(closing "${node}")
                break()
            endif()
            if(to IN_LIST taken OR to IN_LIST visited)
                continue()
            endif()
            list(APPEND visited "${to}")
            set("came_from_${to}" "${node}")
            list(APPEND queue "${to}")
        endforeach()
    endwhile()
    if(closing)
        set(ring "${closing}")
        set(node "${closing}")
        while(NOT node STREQUAL start)
            set(node "${came_from_${node}}")
            list(PREPEND ring "${node}")
        endwhile()
        list(APPEND ring "${start}")
        set(path "src/${start}")
        set(steps "")
        set(previous "${start}")
        list(SUBLIST ring 1 -1 rest)
        foreach(node IN LISTS rest)
            string(APPEND path " > src/${node}")
            string(APPEND steps "\n    ${made_by_${previous}+${node}}")
            set(previous "${node}")
        endforeach()
        list(APPEND problems "folders include each other in a ring: ${path}${steps}")
    endif()
    list(APPEND taken "${start}")
endforeach()

if(problems)
    list(JOIN problems "\n" shown)
    message(FATAL_ERROR "Includes against the folder rule:\n${shown}")
endif()
message(STATUS "every src folder includes only what its allow list names, and no folders include each other in a ring")
