# vx_add_library(<name> DEPS <targets...>)
#
# One static library per source folder: every *.cpp of the folder and its topic subfolders except the
# tests (*_test.cpp) and benchmarks (*_bench.cpp) goes into the library, every
# *_test.cpp into one GoogleTest executable <name>_tests, every *_bench.cpp into
# one Google Benchmark executable <name>_bench.
#
# Classes register themselves by name from static initialisers in their own source files;
# the linker would drop a file that nothing else references, so executables take each
# library whole (vx_link_whole). A library marked REGISTERS holds units that nothing but
# their registration names (file formats, classes made from data by name): every executable
# that links it, directly or through other libraries, takes it whole as well.
function(vx_add_library name)
  cmake_parse_arguments(ARG "REGISTERS" "" "DEPS;TEST_DEPS" ${ARGN})
  # Topic subfolders belong to the folder's library, unless they are a library of their own
  # (they have a CMakeLists.txt, as forms/ folders do).
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB_RECURSE _own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(_list IN LISTS _own_lists)
    get_filename_component(_own "${_list}" DIRECTORY)
    list(FILTER _all EXCLUDE REGEX "^${_own}/")
  endforeach()
  set(_tests ${_all})
  list(FILTER _tests INCLUDE REGEX "_test\\.cpp$")
  set(_benches ${_all})
  list(FILTER _benches INCLUDE REGEX "_bench\\.cpp$")
  set(_sources ${_all})
  if(_tests)
    list(REMOVE_ITEM _sources ${_tests})
  endif()
  if(_benches)
    list(REMOVE_ITEM _sources ${_benches})
  endif()

  add_library(${name} STATIC ${_sources})
  set_property(GLOBAL APPEND PROPERTY VX_LIBRARIES ${name})
  if(ARG_REGISTERS)
    set_property(GLOBAL APPEND PROPERTY VX_REGISTERING_LIBRARIES ${name})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})

  if(VX_BUILD_TESTS AND _tests)
    add_executable(${name}_tests ${_tests})
    vx_link_whole(${name}_tests ${name})
    target_link_libraries(${name}_tests PRIVATE ${ARG_TEST_DEPS} vx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    _vx_uses_engine(_engine ${name})
    if(_engine)
      vx_link_whole(${name}_tests vx_testsupport_engine)
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "VX_FIXTURES_DIR=${PROJECT_SOURCE_DIR}/tests/fixtures")
  endif()

  if(VX_BUILD_BENCHMARKS AND _benches)
    add_executable(${name}_bench ${_benches})
    vx_link_whole(${name}_bench ${name})
    target_link_libraries(${name}_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
    # Header-only helpers of benchmarks live beside the test helpers.
    target_include_directories(${name}_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  endif()
endfunction()

# vx_link_whole(<executable> <libraries...>): links every object of the libraries, and of the
# REGISTERS libraries they depend on, so that their registrations run even for classes and
# formats the executable never names.
function(vx_link_whole target)
  get_property(_registering GLOBAL PROPERTY VX_REGISTERING_LIBRARIES)
  set(_below)
  foreach(_lib IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_lib}>")
    _vx_dependencies(_deps ${_lib})
    list(APPEND _below ${_deps})
  endforeach()
  list(REMOVE_DUPLICATES _below)
  foreach(_dep IN LISTS _below)
    # By file and flags: the library arrives as an ordinary dependency as well, which CMake's
    # whole-archive feature refuses to mix (and an override would take it whole twice).
    if(_dep IN_LIST _registering AND NOT _dep IN_LIST ARGN)
      target_link_libraries(${target} PRIVATE -Wl,--whole-archive "$<TARGET_FILE:${_dep}>" -Wl,--no-whole-archive)
    endif()
  endforeach()
endfunction()

# _vx_dependencies(<out-var> <target>): the project's libraries <target> links, directly or
# through others.
function(_vx_dependencies out target)
  set(_found)
  if(TARGET ${target})
    get_target_property(_deps ${target} INTERFACE_LINK_LIBRARIES)
    foreach(_dep IN LISTS _deps)
      if(_dep MATCHES "^vx_" AND NOT _dep IN_LIST _found)
        _vx_dependencies(_below ${_dep})
        list(APPEND _found ${_dep} ${_below})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES _found)
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# _vx_uses_engine(<out-var> <target>): whether <target> is the engine library or links it,
# directly or through other libraries of the project.
function(_vx_uses_engine out target)
  set(${out} FALSE PARENT_SCOPE)
  if(target STREQUAL "vx_engine")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(_deps ${target} INTERFACE_LINK_LIBRARIES)
  foreach(_dep IN LISTS _deps)
    if(_dep MATCHES "^vx_")
      _vx_uses_engine(_found ${_dep})
      if(_found)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# vx_add_gl_tests(<library> <source>...)
#
# Checks that need a GL context: the test sources go out of the library's test program into
# a program of its own, <library>_gl_tests, built only where OpenGL, GLU and EGL are
# installed, so nothing else needs them.
function(vx_add_gl_tests library)
  if(NOT VX_BUILD_TESTS)
    return()
  endif()
  set(_gl_tests "")
  foreach(_source IN LISTS ARGN)
    list(APPEND _gl_tests "${CMAKE_CURRENT_SOURCE_DIR}/${_source}")
  endforeach()
  get_target_property(_tests ${library}_tests SOURCES)
  list(REMOVE_ITEM _tests ${_gl_tests})
  set_property(TARGET ${library}_tests PROPERTY SOURCES ${_tests})
  find_package(OpenGL COMPONENTS OpenGL EGL)
  if(OpenGL_OpenGL_FOUND AND OpenGL_EGL_FOUND AND OPENGL_GLU_FOUND)
    add_executable(${library}_gl_tests ${_gl_tests})
    target_include_directories(${library}_gl_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
    target_link_libraries(${library}_gl_tests PRIVATE ${library} vx_testsupport OpenGL::GLU OpenGL::OpenGL OpenGL::EGL
                                                      GTest::gtest GTest::gtest_main)
    target_compile_definitions(${library}_gl_tests PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # LeakSanitizer's exit check can fail on its own when it walks the dynamic TLS that the
    # Mesa driver leaves behind under ctest ("Tracer caught signal 11", no leak involved), so
    # the tests that hold a real GL context run without it; the rest of the suite keeps it.
    gtest_discover_tests(${library}_gl_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  else()
    message(STATUS "OpenGL or EGL missing: ${ARGN} not built")
  endif()
endfunction()
