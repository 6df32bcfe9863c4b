# Fuzz target of the terminal renderer: random screen operations presented
# through it, the byte stream checked and replayed through a terminal
# emulator after every operation.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  tamborix_add_fuzzer(renderer_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderer_fuzz.cpp
    LIBRARIES tamborix_terminal tamborix_test_terminal
  )
  # Every input of the corpus once, as a regression test.
  add_test(NAME renderer_fuzz_corpus
           COMMAND renderer_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/renderer)
endif()
