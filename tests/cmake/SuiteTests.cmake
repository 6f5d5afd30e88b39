# One ctest entry per GoogleTest suite of a test program, instead of one process per case:
# a suite's cases share the program's start-up (sanitizer runtime, QApplication, models).
# A suite of more than GLOSSMERE_CASES_PER_PROCESS cases is split into parts of about equal
# size. The entries are named <prefix><program>.<suite>[.<part>of<parts>]; a failing case
# is named in the entry's output by GoogleTest.
#
# The suites are listed when ctest runs, by the program itself (like gtest_discover_tests'
# PRE_TEST mode), and listed again whenever the program is newer than the list.
#
# glossmere_add_suite_tests(<target> [PREFIX <prefix>] [FILTER <gtest filter>]
#                           [COST <seconds per case>] [ENVIRONMENT <VAR=value>...])
set(GLOSSMERE_CASES_PER_PROCESS 16 CACHE STRING "Most test cases one ctest entry runs")
set(GLOSSMERE_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)

function(glossmere_add_suite_tests target)
  cmake_parse_arguments(ARG "" "PREFIX;FILTER;COST" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*")
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 1)
  endif()
  get_target_property(workdir ${target} BINARY_DIR)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PREFIX}${target})
  set(list_file ${base}_suites.cmake)
  string(CONCAT content
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${list_file}]==] OR\n"
    "     NOT [==[${list_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
    "     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    set(GLOSSMERE_EXE [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(GLOSSMERE_NAME [==[${ARG_PREFIX}${target}]==])\n"
    "    set(GLOSSMERE_FILTER [==[${ARG_FILTER}]==])\n"
    "    set(GLOSSMERE_COST [==[${ARG_COST}]==])\n"
    "    set(GLOSSMERE_WORKDIR [==[${workdir}]==])\n"
    "    set(GLOSSMERE_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
    "    set(GLOSSMERE_CASES_PER_PROCESS [==[${GLOSSMERE_CASES_PER_PROCESS}]==])\n"
    "    set(GLOSSMERE_LIST_FILE [==[${list_file}]==])\n"
    "    include([==[${GLOSSMERE_SUITE_TESTS_SCRIPT}]==])\n"
    "  endif()\n"
    "  include([==[${list_file}]==])\n"
    "else()\n"
    "  add_test([==[${ARG_PREFIX}${target}_NOT_BUILT]==] ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
