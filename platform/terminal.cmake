# The real terminal: wall-clock time, ncursesw, the command line and the
# program's entry. Only what runs on a terminal links ncurses.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(NCURSESW QUIET IMPORTED_TARGET ncursesw)
endif()
if(TARGET PkgConfig::NCURSESW)
  set(QUIV_CURSES_TARGET PkgConfig::NCURSESW)
else()
  set(CURSES_NEED_NCURSES TRUE)
  set(CURSES_NEED_WIDE TRUE)
  find_package(Curses REQUIRED)
  add_library(quiv_curses INTERFACE)
  target_include_directories(quiv_curses INTERFACE ${CURSES_INCLUDE_DIRS})
  target_compile_options(quiv_curses INTERFACE ${CURSES_CFLAGS})
  target_link_libraries(quiv_curses INTERFACE ${CURSES_LIBRARIES})
  set(QUIV_CURSES_TARGET quiv_curses)
endif()

add_library(quiv_terminal
  key_decoder.cpp
  key_stream.cpp
  options.cpp
  program_setup.cpp
  run_headless.cpp
  run_on_terminal.cpp
  screen_text.cpp
  signal_pipe.cpp
  terminal.cpp
  terminal_capability.cpp
  terminal_rescue.cpp
  text_attribute.cpp
  wall_clock.cpp
)
# The simulated board stands behind a COM port only through the serial
# endpoints; nothing that links the terminal reaches board/ through it.
target_link_libraries(quiv_terminal PUBLIC quiv_platform ${QUIV_CURSES_TARGET} PRIVATE quiv_board_line)

# Tries the terminal by hand; the end-to-end test drives it in tmux.
add_executable(quiv-terminal-demo terminal_demo.cpp)
target_link_libraries(quiv-terminal-demo PRIVATE quiv_terminal)

quiv_test(quiv_terminal_tests
  cp437_test.cpp
  key_decoder_test.cpp
  key_stream_test.cpp
  options_test.cpp
  redraw_throttle_test.cpp
  screen_text_test.cpp
  signal_pipe_test.cpp
  text_attribute_test.cpp
  wall_clock_test.cpp
  LIBS quiv_terminal)

# The terminal end to end, in tmux: e2e/terminal_e2e.sh takes any program and a
# scenario, so the same script drives quiv itself.
find_program(QUIV_TMUX tmux)
if(QUIV_TESTS AND QUIV_TMUX)
  foreach(scenario demo_keys demo_quiet demo_sigterm demo_sighup demo_sigint demo_abort)
    add_test(NAME quiv_terminal_e2e_${scenario}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_e2e.sh
                     $<TARGET_FILE:quiv-terminal-demo> ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${scenario}.e2e)
    set_tests_properties(quiv_terminal_e2e_${scenario} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endforeach()
  add_test(NAME quiv_terminal_e2e_signals
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/signals_e2e.sh $<TARGET_FILE:quiv-terminal-demo>)
  set_tests_properties(quiv_terminal_e2e_signals PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
