# Makes the small benchmark data set the data-set cases of one ctest run
# share, at the scale they generate by themselves when started by hand. An
# old folder goes first, so a run never reads what an earlier build wrote.
#   cmake -DGENERATOR=<generate_dataset> -DFOLDER=<folder> -P generate_bench_data_set.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${GENERATOR}" "${FOLDER}" --scale 0.01 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} ended with ${result}")
endif()
