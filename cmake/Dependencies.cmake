# Every dependency comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
# Debian's BulletConfig.cmake carries broken relative paths: pkg-config is reliable.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# The physics world steps bit for bit as Bullet 3.24 does and reaches into its insides
# (engine/physics/bullet_internals.h): any other version has to be checked against it first.
if(NOT BULLET_VERSION VERSION_EQUAL 3.24)
  message(FATAL_ERROR "Bullet ${BULLET_VERSION} found, but the physics world was checked against "
    "Bullet 3.24 only (engine/physics/bullet_internals.h lists what it relies on); install "
    "Debian 12's libbullet-dev (scripts/install-deps)")
endif()
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
if(DUCKRAIL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(DUCKRAIL_BENCH)
  find_package(benchmark REQUIRED)
endif()
