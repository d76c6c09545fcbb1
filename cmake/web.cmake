# The web build (Emscripten): the same layers, on the libraries scripts/web-deps.sh compiled
# to WebAssembly. The imported targets carry the desktop names, so the layer files stay alike.
set(VIRLA_WEB_PREFIX "$ENV{HOME}/.cache/virla-web/prefix" CACHE PATH "Where scripts/web-deps.sh installed the web libraries")
if(DEFINED ENV{VIRLA_WEB_CACHE})
  set(VIRLA_WEB_PREFIX "$ENV{VIRLA_WEB_CACHE}/prefix" CACHE PATH "" FORCE)
endif()
if(NOT EXISTS "${VIRLA_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "web libraries missing in ${VIRLA_WEB_PREFIX}: run scripts/web-deps.sh")
endif()

# Header-only libraries come from the system's include folders; only their own subfolders
# are added, so the system's C and C++ headers never mix with Emscripten's.
find_path(NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(GLM_DIR glm/glm.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_web_hdr ${CMAKE_BINARY_DIR}/web-include)
foreach(_h nlohmann glm)
  if(NOT EXISTS ${_web_hdr}/${_h})
    file(MAKE_DIRECTORY ${_web_hdr})
    if(_h STREQUAL "nlohmann")
      file(CREATE_LINK ${NLOHMANN_DIR}/nlohmann ${_web_hdr}/nlohmann SYMBOLIC)
    else()
      file(CREATE_LINK ${GLM_DIR}/glm ${_web_hdr}/glm SYMBOLIC)
    endif()
  endif()
endforeach()

function(virla_web_target name)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "" "INCLUDE;LIBS")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(T_INCLUDE)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${T_INCLUDE})
  endif()
  if(T_LIBS)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${T_LIBS})
  endif()
endfunction()
set(_p ${VIRLA_WEB_PREFIX})
virla_web_target(PkgConfig::NLOHMANN INCLUDE ${_web_hdr})
virla_web_target(PkgConfig::GLM INCLUDE ${_web_hdr})
virla_web_target(PkgConfig::SDL2 INCLUDE ${_p}/include/SDL2
  LIBS ${_p}/lib/libSDL2.a)
# GLES 3 through WebGL 2 stands in for libepoxy.
virla_web_target(PkgConfig::EPOXY INCLUDE ${CMAKE_SOURCE_DIR}/cmake/web/include)
virla_web_target(PkgConfig::FREETYPE INCLUDE ${_p}/include/freetype2
  LIBS ${_p}/lib/libfreetype.a)
virla_web_target(PkgConfig::BULLET INCLUDE ${_p}/include/bullet
  LIBS ${_p}/lib/libBulletDynamics.a ${_p}/lib/libBulletCollision.a ${_p}/lib/libLinearMath.a)
virla_web_target(OpenSSL::Crypto INCLUDE ${_p}/include
  LIBS ${_p}/lib/libcrypto.a)
virla_web_target(PkgConfig::CURL)
virla_web_target(PkgConfig::ASSIMP)
virla_web_target(OpenSSL::SSL)
virla_web_target(Boost::headers)
virla_web_target(Threads::Threads)
set(RECAST_INCLUDE_DIR ${_p}/include/recastnavigation)
set(RECAST_LIB ${_p}/lib/libRecast.a)
set(DETOUR_LIB ${_p}/lib/libDetour.a)

# Browser fetch, WebSocket and the page's file store; WebGL 2 only.
add_link_options(-sUSE_SDL=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -lidbfs.js -lwebsocket.js
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/cmake/web/sdl_deps.js" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[virla_sdl_deps]"
  "-sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,ccall]")
# Emscripten's JavaScript optimizer needs Debian's node-acorn, outside the default module path
# of a Node.js not from Debian.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
