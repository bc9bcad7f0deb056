// GLFW's keys and buttons in the program's terms.
#include "platform/keymap.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "sim/input.h"

namespace {

namespace pf = fluid::platform;

// The expected numbers are Windows virtual-key codes. Letters, digits and space have the same
// value in GLFW, but Escape, for one, must be translated from 256 to 27. Left Shift gives its own
// code, 160, not the general 16, and keys without a counterpart here give 0.
TEST(keymap, GlfwKeysAndButtonsInTheProgramsTerms) {
    struct row {
        int glfw, vk;
    };
    for (const row& r : {row{GLFW_KEY_ESCAPE, 27}, row{GLFW_KEY_SPACE, 32}, row{GLFW_KEY_A, 65}, row{GLFW_KEY_Z, 90},
                         row{GLFW_KEY_0, 48}, row{GLFW_KEY_ENTER, 13}, row{GLFW_KEY_LEFT, 37}, row{GLFW_KEY_F1, 112},
                         row{GLFW_KEY_KP_0, 96}, row{GLFW_KEY_LEFT_SHIFT, 160}, row{GLFW_KEY_UNKNOWN, 0},
                         row{GLFW_KEY_WORLD_1, 0}, row{GLFW_KEY_MENU, 0}})
        EXPECT_EQ(pf::virtualkey(r.glfw), r.vk) << r.glfw;
    EXPECT_EQ(pf::buttonnumber(GLFW_MOUSE_BUTTON_LEFT), fluid::button_left);
    EXPECT_EQ(pf::buttonnumber(GLFW_MOUSE_BUTTON_RIGHT), fluid::button_right);
    EXPECT_EQ(pf::buttonnumber(GLFW_MOUSE_BUTTON_MIDDLE), fluid::button_middle);
    // 0 also stands for a button the program does not use.
    EXPECT_EQ(pf::buttonnumber(GLFW_MOUSE_BUTTON_4), 0);
}

}  // namespace
