# Fuzz targets of the key decoder (with line entry) and the item rule. The
# keyboard's sources are compiled into each target so that they carry the
# fuzzer's coverage instrumentation.
if(TAMBORIX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  if(TAMBORIX_SANITIZE)
    set(keyboard_fuzz_sanitize -fsanitize=fuzzer)
  else()
    set(keyboard_fuzz_sanitize -fsanitize=fuzzer,address,undefined)
  endif()
  set(keyboard_fuzz_sources
    ${PROJECT_SOURCE_DIR}/src/console/cp437.cpp
    ${PROJECT_SOURCE_DIR}/src/console/key_decoder.cpp
    ${PROJECT_SOURCE_DIR}/src/console/line_entry.cpp
  )
  foreach(target IN ITEMS key_decoder_fuzz item_rule_fuzz)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp ${keyboard_fuzz_sources})
    target_compile_options(${target} PRIVATE ${keyboard_fuzz_sanitize})
    target_link_options(${target} PRIVATE ${keyboard_fuzz_sanitize})
    target_link_libraries(${target} PRIVATE tamborix_screen)
  endforeach()
  # Every input of the corpora once, as a regression test.
  add_test(NAME key_decoder_fuzz_corpus
           COMMAND key_decoder_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/key_decoder)
  add_test(NAME item_rule_fuzz_corpus
           COMMAND item_rule_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/item_rule)
endif()
