# Fuzz target of the screen model: random operations, the model's invariants
# and the replay of its change journal.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  tamborix_add_fuzzer(screen_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_fuzz.cpp
    LIBRARIES tamborix_screen
  )
  target_include_directories(screen_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Every input of the corpus once, as a regression test.
  add_test(NAME screen_fuzz_corpus
           COMMAND screen_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/screen)
endif()
