# Fails when a table, index, trigger or view is created, or a table altered, in
# src/ outside src/database/schema: a store never makes or reshapes the tables
# it reads and writes, so every file has one layout however its stores were
# used, and a change of layout is a version step. A TEMP table a read builds
# for itself is not part of the file and may stay where it is used.
#   cmake -DSOURCE=<src folder> -P schema_home_check.cmake
# -DWITHOUT_EXCEPTIONS=ON checks a tree that is not this program's (the
# check's own test writes small ones) with an empty exception list.
cmake_policy(SET CMP0007 NEW)
# Files that still create one, each with why (no semicolon in a reason). The
# check fails on a listed file that no longer does, so the list cannot go stale.
set(exceptions
    "database/accounts/money_ledger.cpp" "the kept account money makes its marking triggers again when settle() meets a money table made after them, and drops and makes its indexes around a full rebuild (restore, check repair, change of zone)")
if(WITHOUT_EXCEPTIONS)
    set(exceptions "")
endif()

set(statement "(CREATE[ \t]+(UNIQUE[ \t]+)?(TABLE|INDEX|TRIGGER|VIEW|VIRTUAL[ \t]+TABLE)|ALTER[ \t]+TABLE)[ \t\"]")
file(GLOB_RECURSE files "${SOURCE}/*.h" "${SOURCE}/*.cpp")
if(NOT files)
    message(FATAL_ERROR "No sources under ${SOURCE}")
endif()
set(listed "")
list(LENGTH exceptions count)
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
        list(GET exceptions ${index} path)
        list(APPEND listed "${path}")
    endforeach()
endif()

set(problems "")
set(seen "")
foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE}" "${file}")
    if(shown MATCHES "^database/schema/")
        continue()
    endif()
    file(STRINGS "${file}" lines REGEX "${statement}")
    if(NOT lines)
        continue()
    endif()
    list(FIND listed "${shown}" found)
    if(found GREATER -1)
        list(APPEND seen "${shown}")
        continue()
    endif()
    # A line holding a semicolon comes in pieces; the piece with the
    # statement is enough to find it.
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line MATCHES "${statement}")
            list(APPEND problems "src/${shown}: ${line}")
        endif()
    endforeach()
endforeach()
foreach(path IN LISTS listed)
    list(FIND seen "${path}" found)
    if(found EQUAL -1)
        list(APPEND problems "exception src/${path} creates nothing any more: remove it from the list")
    endif()
endforeach()

# An index made IF NOT EXISTS under one name by two definitions keeps
# whichever ran first, so the other's reads silently go without it: a name is
# made in one place, or listed here as the same definition made again.
set(same_again "idx_customer_payments_customer" "idx_offline_sync_server")
file(GLOB_RECURSE schema_files "${SOURCE}/database/schema/*.cpp")
set(index_names "")
foreach(file IN LISTS schema_files)
    file(STRINGS "${file}" lines REGEX "CREATE[ \t]+(UNIQUE[ \t]+)?INDEX[ \t]+IF[ \t]+NOT[ \t]+EXISTS[ \t]+[a-z_0-9]+")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "EXISTS[ \t]+([a-z_0-9]+)" found "${line}")
        list(APPEND index_names "${CMAKE_MATCH_1}")
    endforeach()
endforeach()
set(counted "")
foreach(name IN LISTS index_names)
    list(FIND counted "${name}" already)
    if(already GREATER -1)
        list(FIND same_again "${name}" listed_again)
        if(listed_again EQUAL -1)
            list(APPEND problems "index ${name} is made in two places: give each definition its own name")
        endif()
    else()
        list(APPEND counted "${name}")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n" shown)
    message(FATAL_ERROR "Schema made or altered outside src/database/schema:\n${shown}")
endif()
message(STATUS "every table, index, trigger and view of the file is made, and every table altered, in src/database/schema")
