# The browser build's compile and link settings (included when DUCKRAIL_WEB is on).

# The game catches what escapes a frame; the browser's C++ needs this said everywhere.
target_compile_options(duckrail_options INTERFACE -fexceptions)
# Its libc++ has only the pre-standard coroutine header (engine/core/coroutine.h), which this
# clang warns of at every coroutine.
target_compile_options(duckrail_options INTERFACE -Wno-deprecated-experimental-coroutine)
target_link_options(duckrail_options INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1)

# The page is built for size (MinSizeRel); the modules at work in every frame are built for speed
# (-O2). At -Os emscripten also forbids clang any inlining not asked for (-fno-inline-functions),
# which the -O2 after it does not lift: glm's vector and matrix operators stayed calls and the
# game's CPU frame took twice as long. Measured side by side in the page, -O2 with inlining for
# these modules takes a further eighth off the frame of -Os with inlining, for 30 KB of brotli;
# the loader, the stores, the bot and the command line stay as small as they go.
set(DUCKRAIL_WEB_FRAME_MODULES core render ui physics anim path tween input audio game_level game_spawning
  game_player game_ui game_ducks game_boss game_postlevel game runner)
function(duckrail_web_library target module)
  if(module IN_LIST DUCKRAIL_WEB_FRAME_MODULES)
    target_compile_options(${target} PRIVATE -O2 -sINLINING_LIMIT=0)
  endif()
endfunction()

# Emscripten links at -O1 and above with Debian's acorn.
set(DUCKRAIL_WEB_NODE_PATH /usr/share/nodejs)

# A test program runs under node with the real file system (the tests read content/ and write
# temporary folders). It is linked without the size optimiser, which would take most of the
# test build's time for programs nobody downloads (the code itself is compiled as the game's).
function(duckrail_web_test_program name)
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                      -sINITIAL_MEMORY=128MB -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -O0)
endfunction()

# The game's page: the program, its preloaded content and fonts, and the page's own script.
# The fonts are cut to the characters the game writes (scripts/build-web cuts them).
set(DUCKRAIL_WEB_FONTS "" CACHE PATH "Folder of the cut fonts DejaVuSans.ttf and DejaVuSans-Bold.ttf")
function(duckrail_web_page target)
  set(fonts ${DUCKRAIL_WEB_FONTS})
  if(NOT fonts)
    set(fonts /usr/share/fonts/truetype/dejavu)
  endif()
  set(font_dir /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sINITIAL_MEMORY=32MB
    -sEXIT_RUNTIME=0
    -lidbfs.js
    # SDL's audio and its callbacks need two of the runtime's functions it does not ask for.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/library_funcs.json
    "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
    "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/pre.js
               ${fonts}/DejaVuSans.ttf ${fonts}/DejaVuSans-Bold.ttf)
endfunction()

# Tests the browser build cannot run, by test program: "<program>|<gtest patterns>|<reason>".
# They are left out of the program's run, and one skipped test per line says which and why.
set(DUCKRAIL_WEB_SKIPS
  "core|RunStateTest.EnginesOnTwoThreadsShareNoSetting|starts a second thread, and the page has one"
  "media|MediaLibraries.AMissingLibraryOrCallIsNamedAndLeavesNoHalfFilledTable|opens shared libraries by file name; the browser build has them linked in"
  "storage|PrefsTest.WritesSurviveAProcessThatNeverCloses|forks a child process"
  "platform|AnalyticsTest.EventsSurviveAProcessThatNeverCloses|forks a child process"
  "platform|SystemUrlOpenerTest.*|starts the opener program of the desktop as a child process (the page opens a tab instead)"
  "audio|AudioDevice.*|needs a sound device, and node has none"
  "game_ui|LinksTest.OnlyTheOpenerStartsWithTheAddressAsItsOneArgument|starts the opener program as a child process"
  "content|ContentTest.AScenePathThatIsNoFileIsAFaultWithoutOpeningIt|makes a named pipe, which the view node gives of the real file system reports as a plain file"
  "services|SettingsRecordTest.ADeploymentFileOfAnotherKindOrSizeIsOneFault|makes a named pipe, which the view node gives of the real file system reports as a plain file"
  "app|LogRoutingTest.ThePreviousLogIsKeptPastWhateverIsInTheWay|makes a named pipe, which the view node gives of the real file system reports as a plain file"
  "autoplay|GoldenReplay.TheLevelOneReplayInTheTreeStillGivesItsRecordedLineAndHash|pins the line the desktop build recorded; WebAssembly reaches the same outcome with its own last bits of floating point (another time and scene hash)"
  "app|App.*:AutoplayCli.*|runs the executable as a child process (the browser tests run the page)"
  "meta|ProgressStore.APurchaseIsOneTransactionUnderKillNine|forks a child process and kills it"
  "e2e|LevelOneScreenshots.*:LevelTwoScreenshots.*:MenuScreenshots.*:ProgressScreenshots.*:ViewScreenshots.*:LevelOneEnd.*|draws with GL, and node has no WebGL (the browser tests take pictures of the page)"
)

# The gtest filter that leaves out `program`'s skipped tests ("" when none), and their ctest
# entries that say why.
function(duckrail_web_skips program out_filter)
  set(patterns "")
  set(index 0)
  foreach(entry ${DUCKRAIL_WEB_SKIPS})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    if(NOT name STREQUAL program)
      continue()
    endif()
    list(GET fields 1 tests)
    list(GET fields 2 reason)
    list(APPEND patterns ${tests})
    math(EXPR index "${index} + 1")
    add_test(NAME ${program}.SkippedOnTheWeb.${index}
             COMMAND sh -c "echo 'not run on the web: ${tests}: it ${reason}'; exit 77")
    set_tests_properties(${program}.SkippedOnTheWeb.${index} PROPERTIES SKIP_RETURN_CODE 77 LABELS ${program})
  endforeach()
  if(patterns)
    list(JOIN patterns ":" joined)
    set(${out_filter} "-${joined}" PARENT_SCOPE)
  else()
    set(${out_filter} "" PARENT_SCOPE)
  endif()
endfunction()
