# Checks that the program's units, and every header of ours they include (the toolkit's public
# headers, the windows' control tables, platform/, ...), name no system's toolkit or API: no Qt
# header or type, no uic, moc or signal-and-slot words, no Windows SDK header. What such code
# needs belongs to the toolkit's implementation (src/toolkit/qt/, and a Windows one beside it).
#
#   cmake -DUNITS=a.cpp;b.h -DINCLUDE_DIRS=dir1;dir2 -P check_system_free.cmake
#
# Includes in quotes are followed through INCLUDE_DIRS (and the including file's folder); each
# file reached is read without its comments and string literals.

cmake_minimum_required(VERSION 3.25)

set(_forbidden_includes
    # Qt, by header name
    "^Q[A-Za-z0-9_]*(/|$)" "^q[a-z0-9_]*\\.h$" "^Qt[A-Za-z]*/" "^ui_" "\\.moc$" "^moc_"
    # the Windows SDK
    "^(windows|windowsx|winuser|winbase|winerror|wtypes|wtypesbase|objbase|combaseapi|shellapi|guiddef|rpc|rpcdce|ole2|oleauto|commctrl|shlobj|winnt|minwindef)\\.h$"
    # the system toolkits of the implementations
    "^toolkit/qt/" "^toolkit/win32/" "^xcb/" "^X11/")
set(_forbidden_words
    "Q[A-Z][A-Za-z0-9_]*" "Q_[A-Z_]+" "q[A-Z][a-z]+[A-Za-z]*" "qt_[a-z_]+" "Ui" "setupUi"
    "slots" "signals" "emit" "SIGNAL" "SLOT"
    "HWND" "HRESULT" "HINSTANCE" "LPCSTR" "LPWSTR" "WPARAM" "LPARAM" "WINAPI")

function(_find_include name from_dir out)
    foreach(_dir IN ITEMS "${from_dir}" ${INCLUDE_DIRS})
        if(EXISTS "${_dir}/${name}" AND NOT IS_DIRECTORY "${_dir}/${name}")
            get_filename_component(_path "${_dir}/${name}" ABSOLUTE)
            set(${out} "${_path}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

set(_queue "")
foreach(_unit IN LISTS UNITS)
    get_filename_component(_path "${_unit}" ABSOLUTE)
    list(APPEND _queue "${_path}")
endforeach()
set(_seen "")
set(_faults "")
while(_queue)
    list(POP_FRONT _queue _file)
    if(_file IN_LIST _seen)
        continue()
    endif()
    list(APPEND _seen "${_file}")
    if(NOT EXISTS "${_file}")
        string(APPEND _faults "${_file}: not found\n")
        continue()
    endif()
    file(READ "${_file}" _text)
    # Comments and string literals may name anything; escaped quotes first, then strings and
    # comments (a "//" inside a string is gone with the string).
    string(REGEX REPLACE "\\\\." "" _code "${_text}")
    string(REGEX REPLACE "u?\"[^\"\n]*\"" "\"\"" _code "${_code}")
    string(REGEX REPLACE "//[^\n]*" "" _code "${_code}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" _code "${_code}")
    get_filename_component(_dir "${_file}" DIRECTORY)
    # Includes, read from the original text.
    string(REGEX MATCHALL "#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]" _includes "${_text}")
    foreach(_include IN LISTS _includes)
        string(REGEX REPLACE "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]" "\\1" _name "${_include}")
        foreach(_pattern IN LISTS _forbidden_includes)
            if(_name MATCHES "${_pattern}")
                string(APPEND _faults "${_file}: includes ${_name}\n")
            endif()
        endforeach()
        if(_include MATCHES "\"")
            _find_include("${_name}" "${_dir}" _found)
            if(_found)
                list(APPEND _queue "${_found}")
            else()
                string(APPEND _faults "${_file}: ${_name} is none of ours and no system header\n")
            endif()
        endif()
    endforeach()
    string(REGEX REPLACE "#[ \t]*include[^\n]*" "" _code "${_code}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" _words "${_code}")
    list(REMOVE_DUPLICATES _words)
    foreach(_word IN LISTS _words)
        foreach(_pattern IN LISTS _forbidden_words)
            if(_word MATCHES "^${_pattern}$")
                string(APPEND _faults "${_file}: names ${_word}\n")
            endif()
        endforeach()
    endforeach()
endwhile()

list(LENGTH _seen _count)
if(_faults)
    # One fault per line as written: CMake rewraps an error's text at blanks, which would split a
    # long path from what it names.
    string(REGEX REPLACE "\n$" "" _faults "${_faults}")
    string(REPLACE "\n" ";" _faults "${_faults}")
    foreach(_fault IN LISTS _faults)
        message(STATUS "${_fault}")
    endforeach()
    message(FATAL_ERROR "What the units include names a system's toolkit or API (listed above)")
endif()
message(STATUS "${_count} files of the units and what they include name no system's toolkit")
