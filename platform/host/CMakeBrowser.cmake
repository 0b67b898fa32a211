# pagelark-browser: a browser window on the shared desktop, for the other
# programs (and the desktop tests) to find, copy from and attach to.
add_executable(pagelark-browser ${CMAKE_CURRENT_SOURCE_DIR}/pagelark_browser.cpp)
target_link_libraries(pagelark-browser PRIVATE pagelark_platform)
