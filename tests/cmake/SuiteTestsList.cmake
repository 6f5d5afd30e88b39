# Run by ctest (see SuiteTests.cmake): lists the program's cases and writes one add_test
# per suite, or per part of a large suite, into GLOSSMERE_LIST_FILE.
foreach(var IN LISTS GLOSSMERE_ENVIRONMENT)
  string(FIND "${var}" "=" eq)
  string(SUBSTRING "${var}" 0 ${eq} key)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${var}" ${from} -1 value)
  set(ENV{${key}} "${value}")
endforeach()

execute_process(
  COMMAND "${GLOSSMERE_EXE}" --gtest_list_tests "--gtest_filter=${GLOSSMERE_FILTER}"
  WORKING_DIRECTORY "${GLOSSMERE_WORKDIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(WRITE "${GLOSSMERE_LIST_FILE}"
    "add_test([==[${GLOSSMERE_NAME}_LIST_FAILED]==] [==[${GLOSSMERE_EXE}]==] --gtest_list_tests)\n")
  message(WARNING "${GLOSSMERE_EXE} could not list its tests (${result}):\n${errors}")
  return()
endif()

# "Suite.  # TypeParam = ..." starts a suite; "  Case  # GetParam() = ..." is one of its cases.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^[^ ]")
    string(STRIP "${line}" suite)
    string(REGEX REPLACE "\\.$" "" suite "${suite}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set(cases_${suite})
    endif()
  elseif(line MATCHES "^  " AND NOT suite STREQUAL "")
    string(STRIP "${line}" case)
    if(NOT case STREQUAL "" AND NOT case MATCHES "^DISABLED_")
      list(APPEND cases_${suite} "${case}")
    endif()
  endif()
endforeach()

set(out "")
macro(glossmere_entry name filter count)
  math(EXPR cost "${count} * ${GLOSSMERE_COST}")
  string(APPEND out
    "add_test([==[${name}]==] [==[${GLOSSMERE_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${GLOSSMERE_WORKDIR}]==]"
    " COST ${cost} ENVIRONMENT [==[${GLOSSMERE_ENVIRONMENT}]==])\n")
endmacro()

foreach(suite IN LISTS suites)
  list(LENGTH cases_${suite} count)
  if(count EQUAL 0)
    continue()
  endif()
  if(count LESS_EQUAL GLOSSMERE_CASES_PER_PROCESS)
    if(GLOSSMERE_FILTER STREQUAL "*")
      glossmere_entry("${GLOSSMERE_NAME}.${suite}" "${suite}.*" ${count})
    else()
      set(filter "")
      foreach(case IN LISTS cases_${suite})
        string(APPEND filter ":${suite}.${case}")
      endforeach()
      string(SUBSTRING "${filter}" 1 -1 filter)
      glossmere_entry("${GLOSSMERE_NAME}.${suite}" "${filter}" ${count})
    endif()
    continue()
  endif()
  # Parts of about equal size, each its own list of cases.
  math(EXPR parts "(${count} + ${GLOSSMERE_CASES_PER_PROCESS} - 1) / ${GLOSSMERE_CASES_PER_PROCESS}")
  math(EXPR last "${parts} - 1")
  foreach(part RANGE ${last})
    math(EXPR first "${part} * ${count} / ${parts}")
    math(EXPR end "(${part} + 1) * ${count} / ${parts}")
    math(EXPR size "${end} - ${first}")
    list(SUBLIST cases_${suite} ${first} ${size} chunk)
    set(filter "")
    foreach(case IN LISTS chunk)
      string(APPEND filter ":${suite}.${case}")
    endforeach()
    string(SUBSTRING "${filter}" 1 -1 filter)
    math(EXPR number "${part} + 1")
    glossmere_entry("${GLOSSMERE_NAME}.${suite}.${number}of${parts}" "${filter}" ${size})
  endforeach()
endforeach()
file(WRITE "${GLOSSMERE_LIST_FILE}" "${out}")
