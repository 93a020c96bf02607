# Small helpers so that each folder's CMakeLists.txt stays a few lines long.

set(QV_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QV_WARNINGS -Wshadow=local)
endif()
if(QV_WERROR)
  list(APPEND QV_WARNINGS -Werror)
endif()

if(WIN32)
  # Winsock 2.2 with WSAPoll and the wide-character API, Windows 7 and up; min and max stay the C++ ones.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX)
  if(QV_SANITIZE)
    message(STATUS "QV_SANITIZE: MinGW-w64 has no sanitizers; the Windows build goes without")
    set(QV_SANITIZE OFF)
  endif()
  # The libraries come from the cross-built cache (scripts/windows_deps); a partial cache builds
  # the layers it can (QV_FOLDERS_ONLY).
  set(QV_REQUIRED_PACKAGE)
else()
  set(QV_REQUIRED_PACKAGE REQUIRED)
endif()

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QV_FUZZ)
  # Every library is instrumented for coverage; only the fuzz executables link the fuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(OpenSSL ${QV_REQUIRED_PACKAGE})
if(WIN32 AND TARGET OpenSSL::Crypto)
  # The static libcrypto calls Winsock and the certificate store (its CryptoAPI engine).
  set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)
endif()
find_package(ZLIB ${QV_REQUIRED_PACKAGE})
find_package(Protobuf ${QV_REQUIRED_PACKAGE})
find_package(GTest)
find_package(benchmark)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISFILE IMPORTED_TARGET vorbisfile)
pkg_check_modules(PORTAUDIO IMPORTED_TARGET portaudio-2.0)
if(QV_GUI)
  find_package(wxWidgets COMPONENTS gl core base)
  find_package(OpenGL)
  # Under GTK 3 windows draw through cairo, which takes our pixels as they are (widgets/wx).
  pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
  if(wxWidgets_FOUND)
    include(${wxWidgets_USE_FILE})
  endif()
endif()

# qv_library(<name> SOURCES ... [DEPS ...])
# A static library for one top-level folder; <name> is the folder name, the target is qv_<name>.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(qv_${name} STATIC ${ARG_SOURCES})
  target_compile_options(qv_${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(qv_${name} PUBLIC ${ARG_DEPS})
endfunction()

# qv_executable(<target> SOURCES ... [DEPS ...])
function(qv_executable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
endfunction()

# qv_proto_library(<target> PROTOS ... [DEPS ...])
# Generated lite-runtime message classes. protoc runs with the repository root as its import path, so
# "velk_rpc/proto/x.proto" becomes <build>/velk_rpc/proto/x.pb.h, included by its repository path.
function(qv_proto_library target)
  cmake_parse_arguments(ARG "" "" "PROTOS;DEPS" ${ARGN})
  set(generated)
  foreach(proto IN LISTS ARG_PROTOS)
    get_filename_component(proto_abs ${proto} ABSOLUTE)
    file(RELATIVE_PATH proto_rel ${CMAKE_SOURCE_DIR} ${proto_abs})
    string(REGEX REPLACE "\\.proto$" "" stem ${proto_rel})
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${stem}.pb.cc ${CMAKE_BINARY_DIR}/${stem}.pb.h
      COMMAND protobuf::protoc --cpp_out=${CMAKE_BINARY_DIR} -I ${CMAKE_SOURCE_DIR} ${proto_abs}
      DEPENDS ${proto_abs} protobuf::protoc
      COMMENT "protoc ${proto_rel}")
    list(APPEND generated ${CMAKE_BINARY_DIR}/${stem}.pb.cc)
  endforeach()
  add_library(${target} STATIC ${generated})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf-lite ${ARG_DEPS})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR})
endfunction()

# qv_test(<target> SOURCES ... [DEPS ...] [GUI])
# A GoogleTest executable registered with ctest. GUI tests need a display (scripts/test gives
# them one through xvfb-run) and run one at a time.
function(qv_test target)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  # Files the platform cannot build yet (tests/CMakeLists.txt lists them, by path under tests/).
  if(QV_TESTS_POSIX_ONLY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    set(kept)
    foreach(source IN LISTS ARG_SOURCES)
      if(NOT "${folder}/${source}" IN_LIST QV_TESTS_POSIX_ONLY)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(ARG_SOURCES ${kept})
    if(NOT ARG_SOURCES)
      # Still a target, so that the folder's other lines about it hold; it builds nothing to run.
      add_custom_target(${target})
      return()
    endif()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_GUI)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE LABELS gui)
  elseif(CMAKE_CROSSCOMPILING)
    # A cross-built test cannot be asked for its cases at build time; scripts/windows_test runs it.
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# qv_bench(<target> SOURCES ... [DEPS ...])
function(qv_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY QV_BENCH_TARGETS ${target})
endfunction()

# qv_fuzz_target(<target> SOURCES ... [DEPS ...])
# A libFuzzer executable with QV_FUZZ (scripts/fuzz runs every one of them); otherwise one that
# replays the files it is given (scripts/fuzz_replay).
function(qv_fuzz_target target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  if(QV_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE qv_fuzz_replay_main)
  endif()
endfunction()

# qv_add_subfolders(): adds every direct subfolder that has a CMakeLists.txt (with QV_FOLDERS_ONLY,
# only those named there, and the tests' support; a named layer's own subfolders, tools/qvtalk say,
# are all part of it).
function(qv_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  get_filename_component(folder_name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(filtered FALSE)
  if(QV_FOLDERS_ONLY AND NOT folder_name IN_LIST QV_FOLDERS_ONLY)
    set(filtered TRUE)
  endif()
  foreach(child IN LISTS children)
    get_filename_component(child_name ${child} NAME)
    if(filtered AND NOT child_name IN_LIST QV_FOLDERS_ONLY AND NOT child_name STREQUAL "support")
      continue()
    endif()
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
