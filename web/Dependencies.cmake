# The libraries of the browser build, as the same targets the desktop build finds through pkg-config:
# static emscripten builds from scripts/web-deps.sh, found under CMAKE_FIND_ROOT_PATH (its prefix).
set(PEBBLE_WEB_PREFIX "" CACHE PATH "Install prefix of scripts/web-deps.sh (scripts/web-deps.sh --prefix)")
if(NOT PEBBLE_WEB_PREFIX)
  message(FATAL_ERROR "set PEBBLE_WEB_PREFIX to the folder scripts/web-deps.sh --prefix prints")
endif()

function(pebble_web_library target)
  set(libs)
  foreach(name ${ARGN})
    set(path ${PEBBLE_WEB_PREFIX}/lib/lib${name}.a)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${path} is missing: run scripts/web-deps.sh")
    endif()
    list(APPEND libs ${path})
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

# SDL_image and SDL_mixer come before SDL itself, which they call.
pebble_web_library(PkgConfig::SDL2 SDL2_image SDL2_mixer SDL2)
set_property(TARGET PkgConfig::SDL2 PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             ${PEBBLE_WEB_PREFIX}/include/SDL2 ${PEBBLE_WEB_PREFIX}/include)
pebble_web_library(PkgConfig::DEFLATE deflate)
set_property(TARGET PkgConfig::DEFLATE PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${PEBBLE_WEB_PREFIX}/include)
pebble_web_library(pugixml::pugixml pugixml)
set_property(TARGET pugixml::pugixml PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${PEBBLE_WEB_PREFIX}/include)
