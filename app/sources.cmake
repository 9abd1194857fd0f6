duckrail_add_library(runner
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/runner.cpp ${CMAKE_CURRENT_SOURCE_DIR}/window_play.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/frame_pacer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/log_routing.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/content_location.cpp
  DEPS duckrail::core duckrail::content duckrail::storage duckrail::input duckrail::render
       duckrail::ui duckrail::audio duckrail::physics duckrail::anim duckrail::tween
       duckrail::path duckrail::platform duckrail::game
)
add_executable(duckrail ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/autoplay_cli.cpp ${CMAKE_CURRENT_SOURCE_DIR}/balance_cli.cpp)
target_link_libraries(duckrail PRIVATE duckrail_options duckrail::runner duckrail::autoplay
                      CLI11::CLI11 duckrail::media)

# The build tree mirrors the installed layout: bin/duckrail finds share/duckrail/content.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/duckrail)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/content ${CMAKE_BINARY_DIR}/share/duckrail/content
     SYMBOLIC)

include(GNUInstallDirs)
install(TARGETS duckrail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/duckrail/content)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/duckrail.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/duckrail.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
