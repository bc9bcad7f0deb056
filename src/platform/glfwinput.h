// The window's input from GLFW's callbacks, the same on the desktop and in a
// browser (where emscripten's GLFW turns the page's events into them): keys
// as virtual-key codes, buttons by number and the pointer in window pixels,
// into the window's eventinput.
#pragma once

struct GLFWwindow;

namespace fluid::platform {

// Sets the key, button, cursor and focus callbacks of `w`, whose user
// pointer is its platform::window.
void connectinput(GLFWwindow* w);

}  // namespace fluid::platform
