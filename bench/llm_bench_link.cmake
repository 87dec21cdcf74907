# Links the test helper library (the local LLM provider) into the LLM
# benchmarks of a build folder, for as long as bench/CMakeLists.txt does not:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#         -DCMAKE_PROJECT_INCLUDE=$PWD/bench/llm_bench_link.cmake
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvex_link_llm_benches)
function(quorvex_link_llm_benches)
  foreach(bench llm_stream_end_to_end_bench llm_stream_parse_bench)
    if(TARGET ${bench})
      target_link_libraries(${bench} PRIVATE quorvex_testing)
    endif()
  endforeach()
endfunction()
