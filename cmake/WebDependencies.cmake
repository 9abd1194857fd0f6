# The browser build's dependencies: the libraries scripts/build-web-libs built for WebAssembly
# from Debian's source packages, under the prefix it printed (DUCKRAIL_WEB_PREFIX). Targets get
# the names the desktop's packages give them, so the modules link the same way on both.
if(NOT DUCKRAIL_WEB_PREFIX)
  message(FATAL_ERROR "DUCKRAIL_WEB_PREFIX is not set: build through `make web`")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${DUCKRAIL_WEB_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${DUCKRAIL_WEB_PREFIX})

find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(glm CONFIG QUIET)
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  target_include_directories(glm::glm INTERFACE ${DUCKRAIL_WEB_PREFIX}/include)
endif()
find_package(SQLite3 REQUIRED)
find_package(Freetype REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()

# The page has one thread: nothing to link for them.
add_library(Threads::Threads INTERFACE IMPORTED)

# The physics world was checked against Bullet 3.24 only (as on the desktop).
file(STRINGS ${DUCKRAIL_WEB_PREFIX}/include/bullet/LinearMath/btScalar.h bullet_version
     REGEX "#define BT_BULLET_VERSION ")
if(NOT bullet_version MATCHES "BT_BULLET_VERSION 324$")
  message(FATAL_ERROR "the browser's Bullet is not 3.24 (${bullet_version}): rebuild it with "
    "scripts/build-web-libs from Debian 12's source package")
endif()
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET INTERFACE ${DUCKRAIL_WEB_PREFIX}/include/bullet)
target_link_libraries(PkgConfig::BULLET INTERFACE
  ${DUCKRAIL_WEB_PREFIX}/lib/libBulletDynamics.a ${DUCKRAIL_WEB_PREFIX}/lib/libBulletCollision.a
  ${DUCKRAIL_WEB_PREFIX}/lib/libLinearMath.a)

# GLES 3.0's own headers come with the compiler; the linker supplies WebGL 2 behind them.
add_library(duckrail_gl INTERFACE)

# The image writer's header from Debian's package, with its implementation compiled here (the
# desktop takes it from the shared library).
add_library(duckrail_stb STATIC ${PROJECT_SOURCE_DIR}/web/stb_implementation.c)
target_include_directories(duckrail_stb SYSTEM PUBLIC /usr/include/stb)
add_library(PkgConfig::STB ALIAS duckrail_stb)

if(DUCKRAIL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
