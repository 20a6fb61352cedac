# The toolkit on Win32 (user32, comctl32, gdi32), beside the Qt one: the same public headers,
# built from the same descriptions. Included by src/CMakeLists.txt for the Windows build.
add_library(stampwell_toolkit STATIC
    toolkit/Accessible.h toolkit/win32/Accessible.cpp
    toolkit/Application.h toolkit/Application.cpp toolkit/win32/Application.cpp
    toolkit/Classes.h toolkit/Classes.cpp
    toolkit/Clipboard.h toolkit/win32/Clipboard.cpp
    toolkit/Controls.h
    toolkit/Descriptions.h toolkit/win32/Descriptions.cpp
    toolkit/Exceptions.h toolkit/Exceptions.cpp
    toolkit/ExtCtrls.h toolkit/win32/ExtCtrls.cpp
    toolkit/FontStandIns.h
    toolkit/Forms.h toolkit/win32/Forms.cpp
    toolkit/Menus.h toolkit/win32/Menus.cpp
    toolkit/Resources.h toolkit/win32/Resources.cpp toolkit/ResourceTable.h
    toolkit/Screen.h toolkit/Screen.cpp toolkit/win32/Screen.cpp
    toolkit/StdCtrls.h toolkit/win32/StdCtrls.cpp
    toolkit/win32/Peers.h
)
target_include_directories(stampwell_toolkit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# Windows' own DLLs only, and at start only what the window needs: UI Automation and its
# strings (oleaut32) are loaded when a screen reader is to hear something (Accessible.cpp).
target_link_libraries(stampwell_toolkit PUBLIC stampwell_platform PRIVATE comctl32 gdi32 uuid)
target_compile_definitions(stampwell_toolkit PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                           NOMINMAX _WIN32_WINNT=0x0A00)
