# The browser build's compile and link settings (included when DUCKRAIL_WEB is on).

# The game catches what escapes a frame; the browser's C++ needs this said everywhere.
target_compile_options(duckrail_options INTERFACE -fexceptions)
target_link_options(duckrail_options INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1)

# Emscripten links at -O1 and above with Debian's acorn.
set(DUCKRAIL_WEB_NODE_PATH /usr/share/nodejs)

# A test program runs under node with the real file system (the tests read content/ and write
# temporary folders).
function(duckrail_web_test_program name)
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                      -sINITIAL_MEMORY=128MB)
endfunction()

# The game's page: the program, its preloaded content and fonts, and the page's own script.
# The fonts are cut to the Latin-1 characters the game writes (scripts/build-web cuts them).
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
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/pre.js)
endfunction()
