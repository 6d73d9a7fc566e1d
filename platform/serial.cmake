target_sources(quiv_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uart8250.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_files.cpp
)

quiv_test(quiv_uart8250_tests
  ${CMAKE_CURRENT_LIST_DIR}/uart8250_test.cpp
  LIBS quiv_platform)

quiv_test(quiv_dos_files_tests
  ${CMAKE_CURRENT_LIST_DIR}/dos_files_test.cpp
  LIBS quiv_platform)

# The serial endpoints behind the COM ports on a terminal: serial devices,
# network serial bridges and the simulated board, on the wall clock.
target_sources(quiv_terminal PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/device_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_endpoints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_sessions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tty_settings.cpp
)

quiv_test(quiv_serial_endpoint_tests
  ${CMAKE_CURRENT_LIST_DIR}/device_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_ring_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_endpoints_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_line_test.cpp
  LIBS quiv_terminal quiv_board_line quiv_test_support)

# The endpoints end to end, against the quiv-board program on a pty and a TCP port.
quiv_test(quiv_serial_endpoint_board_test
  ${CMAKE_CURRENT_LIST_DIR}/serial_endpoints_board_test.cpp
  LIBS quiv_terminal quiv_board_line quiv_test_support)
if(TARGET quiv_serial_endpoint_board_test)
  target_compile_definitions(quiv_serial_endpoint_board_test
                             PRIVATE QUIV_BOARD_PROGRAM="$<TARGET_FILE:quiv-board>")
  add_dependencies(quiv_serial_endpoint_board_test quiv-board)
endif()
