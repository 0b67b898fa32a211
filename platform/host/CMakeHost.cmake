# pagelark-host: the host product stand-in. Its code is a static library as
# well, so the end-to-end tests can run a whole host run in their process.
set(HOST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/host_options.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host_page.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host_engine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host_engine_log.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host_run.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host_window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/line_stream.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host_limits.cpp)
add_library(pagelark_host_code STATIC ${HOST_SOURCES})
target_include_directories(pagelark_host_code PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(pagelark_host_code PUBLIC pagelark_work_folder pagelark_platform)

add_executable(pagelark-host ${CMAKE_CURRENT_SOURCE_DIR}/host_main.cpp)
target_link_libraries(pagelark-host PRIVATE pagelark_host_code)
