/*
 * Translates GLFW's key and button numbers into the codes that index eventinput's tables, with 0
 * for whatever has no counterpart, which the window callbacks drop.
 */
#include "platform/keymap.h"

#include <GLFW/glfw3.h>

namespace fluid::platform {

int virtualkey(int glfwkey) {
    // Letters, digits and the space bar share their codes with ASCII on both sides.
    if (glfwkey >= GLFW_KEY_A && glfwkey <= GLFW_KEY_Z) return glfwkey;
    if (glfwkey >= GLFW_KEY_0 && glfwkey <= GLFW_KEY_9) return glfwkey;
    // GLFW numbers these keys consecutively, as the virtual-key codes do, so an offset is enough:
    // F5 is 0x70 + 4 = 0x74.
    if (glfwkey >= GLFW_KEY_F1 && glfwkey <= GLFW_KEY_F24) return 0x70 + (glfwkey - GLFW_KEY_F1);
    // Keypad digits keep codes of their own: keypad 5 gives 0x65, the 5 of the top row 0x35.
    if (glfwkey >= GLFW_KEY_KP_0 && glfwkey <= GLFW_KEY_KP_9) return 0x60 + (glfwkey - GLFW_KEY_KP_0);
    switch (glfwkey) {
    case GLFW_KEY_SPACE: return 0x20;
    case GLFW_KEY_ESCAPE: return 0x1B;
    case GLFW_KEY_ENTER: return 0x0D;
    // Both Enter keys share one code and so one table entry: releasing either marks it up, even
    // with the other still held.
    case GLFW_KEY_KP_ENTER: return 0x0D;
    case GLFW_KEY_TAB: return 0x09;
    case GLFW_KEY_BACKSPACE: return 0x08;
    case GLFW_KEY_INSERT: return 0x2D;
    case GLFW_KEY_DELETE: return 0x2E;
    case GLFW_KEY_LEFT: return 0x25;
    case GLFW_KEY_UP: return 0x26;
    case GLFW_KEY_RIGHT: return 0x27;
    case GLFW_KEY_DOWN: return 0x28;
    case GLFW_KEY_PAGE_UP: return 0x21;
    case GLFW_KEY_PAGE_DOWN: return 0x22;
    case GLFW_KEY_HOME: return 0x24;
    case GLFW_KEY_END: return 0x23;
    case GLFW_KEY_PAUSE: return 0x13;
    case GLFW_KEY_CAPS_LOCK: return 0x14;
    case GLFW_KEY_LEFT_SHIFT: return 0xA0;
    case GLFW_KEY_RIGHT_SHIFT: return 0xA1;
    // Left and right stay apart; eventinput::keypressed tests both codes, 0xA2 and 0xA3, to see
    // whether Ctrl is held.
    case GLFW_KEY_LEFT_CONTROL: return 0xA2;
    case GLFW_KEY_RIGHT_CONTROL: return 0xA3;
    case GLFW_KEY_LEFT_ALT: return 0xA4;
    case GLFW_KEY_RIGHT_ALT: return 0xA5;
    case GLFW_KEY_KP_MULTIPLY: return 0x6A;
    case GLFW_KEY_KP_ADD: return 0x6B;
    case GLFW_KEY_KP_SUBTRACT: return 0x6D;
    case GLFW_KEY_KP_DECIMAL: return 0x6E;
    case GLFW_KEY_KP_DIVIDE: return 0x6F;
    case GLFW_KEY_LEFT_BRACKET: return 0xDB;
    case GLFW_KEY_RIGHT_BRACKET: return 0xDD;
    default: return 0;
    }
}

// GLFW counts buttons from 0, the left one, so numbering from 1 here leaves 0 free to mean none.
int buttonnumber(int glfwbutton) {
    switch (glfwbutton) {
    case GLFW_MOUSE_BUTTON_LEFT: return 1;
    case GLFW_MOUSE_BUTTON_RIGHT: return 2;
    case GLFW_MOUSE_BUTTON_MIDDLE: return 3;
    default: return 0;
    }
}

}  // namespace fluid::platform
