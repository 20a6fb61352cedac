# Runs make_artwork into OUT_DIR and compares each picture named in NAMES with the copy kept in
# KEPT_DIR, byte for byte. Fails naming every file that differs.

foreach(_var GENERATOR OUT_DIR KEPT_DIR NAMES)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "check_artwork.cmake: ${_var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUT_DIR}"
    RESULT_VARIABLE _result
    ERROR_VARIABLE _errors)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "make_artwork failed (${_result}): ${_errors}")
endif()

set(_differing "")
foreach(_name IN LISTS NAMES)
    if(NOT EXISTS "${OUT_DIR}/${_name}")
        list(APPEND _differing "${_name} (not written by make_artwork)")
        continue()
    endif()
    if(NOT EXISTS "${KEPT_DIR}/${_name}")
        list(APPEND _differing "${_name} (missing from ${KEPT_DIR})")
        continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
        "${OUT_DIR}/${_name}" "${KEPT_DIR}/${_name}"
        RESULT_VARIABLE _same)
    if(NOT _same EQUAL 0)
        list(APPEND _differing "${_name}")
    endif()
endforeach()

if(_differing)
    list(JOIN _differing "\n  " _list)
    message(FATAL_ERROR
        "The kept artwork differs from what make_artwork draws now:\n  ${_list}\n"
        "Compare ${OUT_DIR} with ${KEPT_DIR}; if the change is intended, build the "
        "regenerate-artwork target and commit the redrawn files.")
endif()
list(LENGTH NAMES _count)
message(STATUS "All ${_count} artwork files match make_artwork's output")
