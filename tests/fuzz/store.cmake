# Fuzz target of the occasion file reader: any bytes, read with two block
# sizes, and every record read written again and read back. The reader's
# sources are compiled into the target so that they carry the fuzzer's
# coverage instrumentation.
if(TAMBORIX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  if(TAMBORIX_SANITIZE)
    set(store_fuzz_sanitize -fsanitize=fuzzer)
  else()
    set(store_fuzz_sanitize -fsanitize=fuzzer,address,undefined)
  endif()
  tamborix_add_fuzzer(occasion_reader_fuzz
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/occasion_reader_fuzz.cpp
      ${PROJECT_SOURCE_DIR}/src/store/record_reader.cpp
      ${PROJECT_SOURCE_DIR}/src/store/record_line.cpp
    LIBRARIES tamborix_runtime
  )
  target_compile_options(occasion_reader_fuzz PRIVATE ${store_fuzz_sanitize})
  target_link_options(occasion_reader_fuzz PRIVATE ${store_fuzz_sanitize})
  # Every input of the corpus once, as a regression test.
  add_test(NAME occasion_reader_fuzz_corpus
           COMMAND occasion_reader_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/occasion_reader)
endif()
