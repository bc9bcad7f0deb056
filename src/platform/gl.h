// OpenGL's declarations as the system has them (GL/gl.h on Linux and
// Windows, OpenGL/gl.h on macOS, with what each needs first), through GLFW,
// which knows each; with the constants past OpenGL 1.1 (point sprites),
// which Windows' own header lacks.
#pragma once

#define GLFW_INCLUDE_GLEXT
#if defined(__APPLE__)
#define GL_SILENCE_DEPRECATION
#endif
#include <GLFW/glfw3.h>
