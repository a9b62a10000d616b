# Each folder is one static library built from its *.cpp files (a program's
# *_main.cpp excepted), with its GoogleTest cases in tests/*.cpp.

function(qz_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# The board's programs carry their DOS names in capitals and are installed;
# a developer tool (lower case) stays in the build tree.
function(qz_program name main_source)
  add_executable(${name} ${main_source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(name MATCHES "^[A-Z0-9]+$")
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(programs ${name})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/posix_only_tests.cmake)

function(qz_tests name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  qz_drop_posix_only_tests(srcs)
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARGN} qz_testing GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE QZ_BUILD_BIN="${CMAKE_BINARY_DIR}/bin"
                                               QZ_BUILD_TOOLS="${CMAKE_BINARY_DIR}/tools"
                                               QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()
