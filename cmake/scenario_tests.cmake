# The tests, by what they need, each with a ctest label:
#   unit       in-process: parsers, compiler, diagnostics, fixes, formatter, the language
#              server's messages, the readers of compiled files, the seed record (unit_tests)
#   e2e        runs the real programs on files (e2e_tests and the scripted checks below)
#   editor     Vim, Neovim and the VS Code grammars (editors/CMakeLists.txt)
#   browser    scenc view and serve in headless Chromium
#   packaging  the manual pages and completion the build writes (also e2e)
#   fuzz       the fuzz build's replays of its seeds and regressions (fuzz/CMakeLists.txt)
# ctest --preset unit, or ctest -L LABEL, runs one kind.
include(CTest)
if(NOT BUILD_TESTING)
  return()
endif()

add_test(NAME format_reference_matches_grammar
         COMMAND write_format --check ${CMAKE_SOURCE_DIR}/docs/format.md)
set_tests_properties(format_reference_matches_grammar PROPERTIES LABELS unit)
find_package(GTest REQUIRED)
# libcrypto's SHA-256 for the golden files' hashes. Found directly: CMake's FindOpenSSL needs
# pkg-config, which a compiler-only machine may lack.
find_path(OPENSSL_INCLUDE_DIR openssl/evp.h)
find_library(CRYPTO_LIBRARY crypto)
if(NOT OPENSSL_INCLUDE_DIR OR NOT CRYPTO_LIBRARY)
  message(FATAL_ERROR "libcrypto (the tests' SHA-256) was not found; as root, run: "
                      "apt-get install libssl-dev")
endif()
include(GoogleTest)

# The tests that start the package program or scenc; every other *_test.cpp is a unit test.
set(E2E_TEST_SOURCES
    run/fault_injection_test.cpp run/killed_run_test.cpp run/package_program_test.cpp
    scenc/commands/fmt_command_test.cpp scenc/commands/hostile_text_test.cpp
    scenc/commands/new_author_slips_test.cpp scenc/commands/scenc_bad_input_test.cpp
    scenc/commands/scenc_program_test.cpp scenc/commands/scenc_warnings_test.cpp)
list(TRANSFORM E2E_TEST_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/run/*_test.cpp ${CMAKE_SOURCE_DIR}/sources/*_test.cpp
     ${CMAKE_SOURCE_DIR}/compiler/*_test.cpp ${CMAKE_SOURCE_DIR}/scenc/*/*_test.cpp
     ${CMAKE_SOURCE_DIR}/io/*_test.cpp ${CMAKE_SOURCE_DIR}/fuzz/*_test.cpp)
list(REMOVE_ITEM UNIT_TEST_SOURCES ${E2E_TEST_SOURCES})
if(NOT SCENARIO_PLOT)
  list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "/plot_test\\.cpp$")
endif()

# test_executable(NAME LABEL SOURCES...): one GoogleTest program, its tests found by running it.
function(test_executable name label)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE scenario GTest::gtest GTest::gtest_main ${CRYPTO_LIBRARY})
  target_include_directories(${name} SYSTEM PRIVATE ${OPENSSL_INCLUDE_DIR})
  target_compile_definitions(${name} PRIVATE SOURCE_FOLDER="${CMAKE_SOURCE_DIR}")
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  # The tests' own code is built unoptimised: it builds in half the time, and what it runs
  # is the libraries' code, built as the build type says.
  target_compile_options(${name} PRIVATE -O0)
  # The sanitizers slow the end-to-end tests on large inputs about tenfold.
  set(timeout 300)
  if(SCENARIO_SANITIZE)
    set(timeout 900)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} LABELS ${label})
endfunction()

# The seed record replays the fuzzers' seeds, collected from the sources as write_seeds does.
test_executable(unit_tests unit ${UNIT_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/seed_inputs.cpp)

# End-to-end tests run the real programs from their build paths.
test_executable(e2e_tests e2e ${E2E_TEST_SOURCES})
target_compile_definitions(e2e_tests PRIVATE PACKAGE_PROGRAM="$<TARGET_FILE:brenzola_tessalto_917>"
                                             SCENC_PROGRAM="$<TARGET_FILE:scenc>")
add_dependencies(e2e_tests brenzola_tessalto_917 scenc)

# script_test(NAME LABELS TIMEOUT COMMAND...): a test run by a script of its own.
function(script_test name labels timeout)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout})
endfunction()
set(PYTHON /usr/bin/python3)  # Debian's own, which sees Debian's Selenium and jsonschema

# scenc view's page in headless Chromium, driven through Debian's chromedriver by Debian's
# Selenium. A missing tool fails the test.
script_test(scenc_view_in_browser browser 180
            ${PYTHON} ${CMAKE_SOURCE_DIR}/scenc/review/view_browser_test.py
            --scenc $<TARGET_FILE:scenc> --work ${CMAKE_BINARY_DIR}/view-browser-test)
if(SCENARIO_SERVE)
  # scenc serve followed in the same browser while the texts change on disk.
  script_test(scenc_serve_in_browser browser 180
              ${PYTHON} ${CMAKE_SOURCE_DIR}/scenc/serve/serve_browser_test.py
              --scenc $<TARGET_FILE:scenc> --work ${CMAKE_BINARY_DIR}/serve-browser-test)
endif()
# scenc lsp on its standard input and output, driven by a scripted client.
script_test(scenc_lsp_protocol e2e 120
            ${PYTHON} ${CMAKE_SOURCE_DIR}/scenc/lsp/lsp_protocol_test.py --scenc $<TARGET_FILE:scenc>)
# scenc and scenc lsp against special files, over-size and deeply nested inputs, texts of
# thousands of warnings and bad options: status, one-line message, time and peak memory.
# Under the sanitizers a program's peak memory is mostly shadow memory.
set(HOSTILE_INPUTS_SANITIZED)
if(SCENARIO_SANITIZE)
  set(HOSTILE_INPUTS_SANITIZED --sanitized)
endif()
script_test(scenc_hostile_inputs e2e 300
            ${PYTHON} ${CMAKE_SOURCE_DIR}/scenc/commands/hostile_inputs_test.py
            --scenc $<TARGET_FILE:scenc> ${HOSTILE_INPUTS_SANITIZED})
# The manual pages and the completion that the build writes from scenc's command line.
script_test(scenc_cli_documents "e2e;packaging" 120
            bash ${CMAKE_SOURCE_DIR}/scenc/commands/cli_documents_test.sh
            $<TARGET_FILE:scenc> ${CLI_DOCUMENTS})
# Every sample output in the README and docs/ is what scenc prints today.
script_test(docs_samples e2e 120
            ${PYTHON} ${CMAKE_SOURCE_DIR}/scripts/doc-samples.py --scenc $<TARGET_FILE:scenc>
            ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/scenc.md)

add_subdirectory(${CMAKE_SOURCE_DIR}/editors ${CMAKE_BINARY_DIR}/editors)
