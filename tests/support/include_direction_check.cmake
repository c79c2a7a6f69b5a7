# Fails when a lower layer includes a higher one: src/models may include
# neither src/database nor anything above it, and src/database nothing of
# src/services, src/widgets, src/pages or src/main. Rules stay testable
# without a database, and stores without screens.
#   cmake -DSOURCE=<src folder> -P include_direction_check.cmake
set(layers models database)
set(forbidden_models "database|services|widgets|pages|main")
set(forbidden_database "services|widgets|pages|main")

set(problems "")
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE files "${SOURCE}/${layer}/*.h" "${SOURCE}/${layer}/*.cpp")
    if(NOT files)
        message(FATAL_ERROR "No sources under ${SOURCE}/${layer}")
    endif()
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden_${layer}})/")
        foreach(include IN LISTS includes)
            file(RELATIVE_PATH shown "${SOURCE}" "${file}")
            string(STRIP "${include}" include)
            list(APPEND problems "src/${shown}: ${include}")
        endforeach()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n" shown)
    message(FATAL_ERROR "Includes that run up the layers:\n${shown}")
endif()
message(STATUS "src/models and src/database include only what lies below them")
