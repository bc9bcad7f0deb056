// GLFW's key and button numbers in the terms the program uses: Windows
// virtual-key codes and buttons 1 (left), 2 (right), 3 (middle).
#pragma once

namespace fluid::platform {

// 0 for a key that has no virtual-key code here.
int virtualkey(int glfwkey);

// 0 for a button beyond the middle one.
int buttonnumber(int glfwbutton);

}  // namespace fluid::platform
