# Fails when the architecture page names a path under src/ or tests/ that is
# not in the tree, a `Class::member` that no header of src/ declares or a
# `Class` that none of src/, tests/ or bench/ does, or has a heading without
# a space after its hashes (the page is Markdown; a formatter once ran over it
# and broke both). The page is
# the map a newcomer follows, so a renamed class must not leave it pointing
# nowhere.
#   cmake -DPAGE=<docs/architecture.md> -DROOT=<source tree> -P architecture_page_check.cmake
# A path may end in a placeholder ("src/models/<domain>/"); the part before
# it must exist. Fenced code blocks are skipped.
if(NOT EXISTS "${PAGE}")
    message(FATAL_ERROR "No page at ${PAGE}")
endif()
file(READ "${PAGE}" text)
# Characters that would split or group a CMake list are no path's.
string(REPLACE ";" " " text "${text}")
string(REPLACE "[" " " text "${text}")
string(REPLACE "]" " " text "${text}")
string(REPLACE "\\" " " text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(problems "")
set(number 0)
set(fenced FALSE)
foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^```")
        if(fenced)
            set(fenced FALSE)
        else()
            set(fenced TRUE)
        endif()
        continue()
    endif()
    if(fenced)
        continue()
    endif()
    if(line MATCHES "^#+[^# ]")
        list(APPEND problems "line ${number}: heading without a space after its hashes: ${line}")
    endif()
    # A path starts at the beginning of a word, not inside another path.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_./-])(src|tests)/[A-Za-z0-9_./<>*-]*" found " ${line}")
    foreach(match IN LISTS found)
        string(REGEX REPLACE "^[^st]" "" path "${match}")
        # Up to a placeholder, without the sentence's closing full stops.
        string(REGEX REPLACE "[<*].*$" "" path "${path}")
        string(REGEX REPLACE "\\.+$" "" path "${path}")
        if(NOT EXISTS "${ROOT}/${path}")
            list(APPEND problems "line ${number}: ${path} does not exist")
        endif()
    endforeach()
endforeach()

# Every backticked `Class::member`: a header of src/ declares the class, and
# the member's name stands in that header.
string(REGEX MATCHALL "`[A-Z][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_]*" members "${text}")
list(REMOVE_DUPLICATES members)
if(members)
    file(GLOB_RECURSE headers "${ROOT}/src/*.h")
    foreach(found IN LISTS members)
        string(REGEX REPLACE "^`([^:]+)::(.*)$" "\\1" class "${found}")
        string(REGEX REPLACE "^`([^:]+)::(.*)$" "\\2" member "${found}")
        set(declared FALSE)
        foreach(header IN LISTS headers)
            file(STRINGS "${header}" declarations REGEX "^[ \t]*(class|struct)[ \t]+${class}([ \t:{]|$)")
            if(NOT declarations)
                continue()
            endif()
            file(READ "${header}" body)
            if(body MATCHES "[^A-Za-z0-9_]${member}[^A-Za-z0-9_]")
                set(declared TRUE)
                break()
            endif()
        endforeach()
        if(NOT declared)
            list(APPEND problems "${class}::${member} is declared in no header of src/")
        endif()
    endforeach()
endif()

# Every backticked name that stands alone in CamelCase (`LoadState`) is a
# class, struct, enum or alias a header of src/, tests/ or bench/ defines (a
# forward declaration may outlive its class).
# Qt's own (`QPointer`) and capitals-only names (a CMake list) are not ours.
string(REGEX MATCHALL "`[A-Z][A-Za-z0-9_]*`" named "${text}")
list(REMOVE_DUPLICATES named)
list(FILTER named INCLUDE REGEX "[a-z]")
list(FILTER named EXCLUDE REGEX "^`Q[A-Z]")
if(named)
    file(GLOB_RECURSE headers "${ROOT}/src/*.h" "${ROOT}/tests/*.h" "${ROOT}/bench/*.h")
    set(declared_names "")
    foreach(header IN LISTS headers)
        file(STRINGS "${header}" declarations
             REGEX "^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?((class|struct|enum|enum[ \t]+class|union)[ \t]+[A-Z][A-Za-z0-9_]*[ \t]*([:{]|final|$)|using[ \t]+[A-Z][A-Za-z0-9_]*[ \t]*=)")
        foreach(declaration IN LISTS declarations)
            string(REGEX REPLACE "^[ \t]*template[ \t]*<[^>]*>" "" declaration "${declaration}")
            string(REGEX MATCH "(class|struct|enum|union|using)[ \t]+(class[ \t]+)?([A-Z][A-Za-z0-9_]*)" found "${declaration}")
            list(APPEND declared_names "${CMAKE_MATCH_3}")
        endforeach()
    endforeach()
    foreach(found IN LISTS named)
        string(REPLACE "`" "" class "${found}")
        list(FIND declared_names "${class}" at)
        if(at EQUAL -1)
            list(APPEND problems "${class} is declared in no header of src/, tests/ or bench/")
        endif()
    endforeach()
endif()

if(problems)
    list(JOIN problems "\n" shown)
    message(FATAL_ERROR "${PAGE}:\n${shown}")
endif()
message(STATUS "${PAGE}: every path, class and member named exists and every heading is spaced")
