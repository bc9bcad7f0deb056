# Dear ImGui and its OpenGL 2 backend as one imported target, imgui::imgui,
# found the same way in Debian's libimgui-dev and in the Windows build's
# prefix laid out alike (scripts/cross/imgui-windows.sh):
#   <prefix>/lib/libimgui.a            the library and the backends' objects
#   <prefix>/include/imgui/imgui.h     and backends/imgui_impl_opengl2.h
# Debian's library takes stb_truetype and stb_rect_pack from libstb; the
# Windows build carries its own copies. An imported target's headers are
# system headers: the library's code never trips our warnings.
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED)
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui)
find_library(IMGUI_LIBRARY NAMES libimgui.a imgui)
if(NOT IMGUI_INCLUDE_DIR OR NOT IMGUI_LIBRARY)
  message(FATAL_ERROR "Dear ImGui not found (Debian: apt-get install libimgui-dev)")
endif()
if(NOT EXISTS ${IMGUI_INCLUDE_DIR}/backends/imgui_impl_opengl2.h)
  message(FATAL_ERROR "Dear ImGui in ${IMGUI_INCLUDE_DIR} has no OpenGL 2 backend")
endif()
add_library(imgui::imgui STATIC IMPORTED)
set_target_properties(imgui::imgui PROPERTIES
  IMPORTED_LOCATION ${IMGUI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${IMGUI_INCLUDE_DIR})
target_link_libraries(imgui::imgui INTERFACE OpenGL::GL)
if(NOT WIN32)
  find_library(IMGUI_STB_LIBRARY stb)
  if(NOT IMGUI_STB_LIBRARY)
    message(FATAL_ERROR "Debian's Dear ImGui needs libstb (apt-get install libstb-dev)")
  endif()
  target_link_libraries(imgui::imgui INTERFACE ${IMGUI_STB_LIBRARY})
endif()
message(STATUS "Dear ImGui: ${IMGUI_LIBRARY}")
