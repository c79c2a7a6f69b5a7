# Fails unless the application library exports its entry point and nothing of
# the application's own code: the runner resolves erp_app_start and must not
# bind to anything else inside.
#   cmake -DNM=<nm> -DLIBRARY=<libapp.so> -P app_exports_check.cmake
execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}: ${errors}")
endif()
if(NOT symbols MATCHES "[ \n]T erp_app_start\n")
    message(FATAL_ERROR "${LIBRARY} does not export erp_app_start:\n${symbols}")
endif()
string(REGEX MATCHALL "[^\n]*erp::[^\n]*" leaked "${symbols}")
if(leaked)
    list(LENGTH leaked count)
    list(JOIN leaked "\n" shown)
    message(FATAL_ERROR "${LIBRARY} exports ${count} erp:: symbols:\n${shown}")
endif()
message(STATUS "Exported:\n${symbols}")
