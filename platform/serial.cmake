target_sources(quiv_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uart8250.cpp
)

quiv_test(quiv_uart8250_tests
  ${CMAKE_CURRENT_LIST_DIR}/uart8250_test.cpp
  LIBS quiv_platform)
