# The renderer's frame cost on the machine's GL (Mesa llvmpipe here), offscreen.
# The UI's HUD joins the measured frame once bench/render_bench_hud.cpp exists: it defines
# `void AddBenchHud(duckrail::Engine&, duckrail::RenderModule&)`.
add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(render_bench PRIVATE duckrail_options duckrail::render benchmark::benchmark)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/render_bench_hud.cpp AND TARGET duckrail_ui)
  target_sources(render_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/render_bench_hud.cpp)
  target_compile_definitions(render_bench PRIVATE DUCKRAIL_BENCH_HUD=1)
  target_link_libraries(render_bench PRIVATE duckrail::ui)
endif()
