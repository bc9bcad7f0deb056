#include "platform/glfwinput.h"

#include <GLFW/glfw3.h>

#include "platform/keymap.h"
#include "platform/window.h"

namespace fluid::platform {

namespace {

// The window's input is an eventinput, the tables these callbacks fill.
eventinput& tables(GLFWwindow* w) { return static_cast<eventinput&>(static_cast<window*>(glfwGetWindowUserPointer(w))->events()); }

void onkey(GLFWwindow* w, int key, int, int action, int) {
    const int vk = virtualkey(key);
    if (vk == 0) return;
    if (action == GLFW_PRESS)
        tables(w).keypressed(vk);
    else if (action == GLFW_RELEASE)
        tables(w).keyreleased(vk);
    // GLFW_REPEAT is the keyboard's auto-repeat: not a new press.
}

void onbutton(GLFWwindow* w, int button, int action, int) {
    const int b = buttonnumber(button);
    if (b == 0) return;
    if (action == GLFW_PRESS)
        tables(w).buttonpressed(b);
    else
        tables(w).buttonreleased(b);
}

// Characters as the keyboard's layout types them; GLFW gives none while
// Ctrl or Alt is held.
void onchar(GLFWwindow* w, unsigned codepoint) { tables(w).typed(codepoint); }

// X grabs the pointer for the window while a button is held, so positions
// outside the client area arrive here too, negative or past the far edges.
void oncursor(GLFWwindow* w, double x, double y) { tables(w).pointermoved(x, y); }

// GLFW releases held keys itself when the focus goes, but not everything, not
// on regaining it, and sometimes a second time later: clear both ways.
void onfocus(GLFWwindow* w, int) { tables(w).focuschanged(); }

}  // namespace

void connectinput(GLFWwindow* w) {
    glfwSetKeyCallback(w, onkey);
    glfwSetCharCallback(w, onchar);
    glfwSetMouseButtonCallback(w, onbutton);
    glfwSetCursorPosCallback(w, oncursor);
    glfwSetWindowFocusCallback(w, onfocus);
}

}  // namespace fluid::platform
