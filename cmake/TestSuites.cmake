# One CTest entry per GoogleTest suite of a test program: the suite's cases run in one process
# (`--gtest_filter=Suite.*`), so a run pays a process's start and end once a suite rather than once a
# case. The cases are listed when CTest starts (as gtest_discover_tests' PRE_TEST mode does), and
# listed again only after the program (or this listing) changes.
#
#   quorvex_add_test_suites(<target> [PROPERTIES <name> <value>...])
#
# Each entry is named as its suite is (`Suite`, `Prefix/Suite`, `Suite/0`), and runs in the target's
# binary folder with the given properties and through the target's CROSSCOMPILING_EMULATOR, if any.
# A failing case is named in the entry's output (GoogleTest's `[  FAILED  ] Suite.Case`). The cases
# GoogleTest leaves out unless asked (`DISABLED_`) stay out: a suite of disabled cases alone is a
# disabled entry. An entry is skipped when every case it ran was skipped, never when one failed.
set(QUORVEX_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesAdd.cmake)

function(quorvex_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(listed "${base}.cmake")
  string(CONCAT content
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${listed}]==] OR\n"
    "     NOT [==[${listed}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
    "     NOT [==[${listed}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT [==[${listed}]==] IS_NEWER_THAN [==[${QUORVEX_TEST_SUITES_SCRIPT}]==])\n"
    "    include([==[${QUORVEX_TEST_SUITES_SCRIPT}]==])\n"
    "    quorvex_write_test_suites(\n"
    "      PROGRAM [==[$<TARGET_FILE:${target}>]==]\n"
    "      EMULATOR [==[${emulator}]==]\n"
    "      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      PROPERTIES [==[${arg_PROPERTIES}]==]\n"
    "      OUTPUT [==[${listed}]==])\n"
    "  endif()\n"
    "  include([==[${listed}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
