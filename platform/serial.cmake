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
