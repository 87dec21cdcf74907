# Lists a GoogleTest program's suites and writes a CTest script with one entry per suite
# (cmake/TestSuites.cmake includes it when CTest starts).

# Matches a run in which no case passed and every case that ran was skipped: GoogleTest's summary
# ends with its list of skipped cases, and a failed case would be listed after them.
set(quorvex_all_skipped
  "\\[  PASSED  \\] 0 tests\\.\n(\\[  SKIPPED \\] [^\n]*\n)+(\n  YOU HAVE [0-9]+ DISABLED TESTS?\n\n)?$")

function(quorvex_write_test_suites)
  # The lists come as one argument each: expanded here, they split on their semicolons.
  cmake_parse_arguments(arg "" "PROGRAM;OUTPUT;WORKING_DIRECTORY" "EMULATOR;PROPERTIES" ${ARGN})
  execute_process(
    COMMAND ${arg_EMULATOR} "${arg_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${arg_PROGRAM} failed (${result}):\n${listing}")
  endif()
  # A suite's line is its name and a dot (and, for a typed suite, a comment); its cases' lines are
  # indented. Brackets and semicolons appear in no suite's or case's name, only in the comments of
  # parameterised cases, where they would split the list wrongly: they are dropped.
  string(REGEX REPLACE "[][;]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(runnable "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      set(case "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_" AND NOT case MATCHES "^DISABLED_")
        list(APPEND runnable "${suite}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES runnable)
  set(script "set(skipped [==[${quorvex_all_skipped}]==])\n")
  foreach(suite IN LISTS suites)
    string(APPEND script
      "add_test([==[${suite}]==] ${arg_EMULATOR} [==[${arg_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==]"
      " SKIP_REGULAR_EXPRESSION \"\${skipped}\"")
    foreach(property IN LISTS arg_PROPERTIES)
      string(APPEND script " [==[${property}]==]")
    endforeach()
    string(APPEND script ")\n")
    list(FIND runnable "${suite}" found)
    if(found EQUAL -1)
      string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${arg_OUTPUT}" "${script}")
endfunction()
