# GoogleTest for a cross build: Debian packages it built only for the host, so it is built here from the sources
# that libgtest-dev ships, giving the same GTest::gtest, GTest::gtest_main and GTest::gmock targets.
set(KASPOTRD_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's libgtest-dev)")
if(NOT EXISTS ${KASPOTRD_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found at ${KASPOTRD_GOOGLETEST_SOURCE}: install libgtest-dev")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KASPOTRD_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
