# Windows specifics: boussa.dll (no "lib" prefix) with the exports of
# boussa.def at fixed ordinals, a version record, and the GCC, C++ and thread
# runtimes linked in, so that it depends only on system DLLs. Cross builds
# take GoogleTest from Debian's source package (googletest), built here with
# the cross compiler, in place of an installed copy.
configure_file(${PROJECT_SOURCE_DIR}/src/interface/boussa.rc.in
               ${PROJECT_BINARY_DIR}/boussa.rc @ONLY)
target_sources(boussa PRIVATE
  ${PROJECT_SOURCE_DIR}/src/interface/boussa.def
  ${PROJECT_BINARY_DIR}/boussa.rc)
set_target_properties(boussa PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
target_link_options(boussa PRIVATE -static)
# Programs built after this point (the tests) sit beside the DLL, where
# Windows looks for it first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(BUILD_TESTING)
  if(CMAKE_CROSSCOMPILING)
    # The build runs no Windows program: CTest lists each test program's
    # cases when it starts. The emulator is started once now, so that its
    # first-run setup (seconds for a new Wine prefix) does not count against
    # the time CTest allows for such a listing.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} OUTPUT_QUIET ERROR_QUIET)
    endif()
    include(FetchContent)
    set(INSTALL_GTEST OFF)
    FetchContent_Declare(GTest SOURCE_DIR /usr/src/googletest OVERRIDE_FIND_PACKAGE)
    FetchContent_MakeAvailable(GTest)
  endif()
  add_subdirectory(tests/windows)
endif()
