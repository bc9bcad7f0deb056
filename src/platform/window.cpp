#include "platform/window.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/gl.h"
#include "platform/glfwinput.h"

namespace fluid::platform {

namespace {

std::string lasterror;

void noteerror(int, const char* description) { lasterror = description != nullptr ? description : "unknown error"; }

bool hassprites() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return false;
    int major = 0;
    if (std::sscanf(version, "%d", &major) == 1 && major >= 2) return true;
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return ext != nullptr && (std::strstr(ext, "GL_ARB_point_sprite") != nullptr || std::strstr(ext, "GL_NV_point_sprite") != nullptr);
}

// The drawing state, set once: nothing changes it afterwards.
void setupdrawing() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window::width, window::height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
}

}  // namespace

void* glfunction(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

window::window() : input_(inputclock_, &window::pump, this) {}

void window::pump(void*) { glfwPollEvents(); }

// The picture covers the framebuffer whatever its size: the projection stays
// in window pixels, the viewport takes the framebuffer's, and the squares
// grow with it. On X and Windows the two sizes are the same.
void window::onframebuffer(GLFWwindow* w, int fbwidth, int fbheight) {
    auto* self = static_cast<window*>(glfwGetWindowUserPointer(w));
    glViewport(0, 0, fbwidth, fbheight);
    self->pixelscale_ = fbwidth > 0 ? static_cast<float>(fbwidth) / static_cast<float>(width) : 1.0f;
}

// A close request is counted, and the window stays: without the panel only
// Escape ends the program.
void window::onclose(GLFWwindow* w) {
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    auto* self = static_cast<window*>(glfwGetWindowUserPointer(w));
    if (self->closes_ < INT_MAX) ++self->closes_;
}

std::unique_ptr<window> window::open(const std::string& title, std::string& why) {
    glfwSetErrorCallback(noteerror);
    if (glfwInit() != GLFW_TRUE) {
        why = "cannot reach the display: " + lasterror;
        return nullptr;
    }

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_MAXIMIZED, GLFW_FALSE);
    // GLFW 3.3 cannot place a window before showing it: open hidden, centre, show.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);

    std::unique_ptr<window> self(new window());
    self->win_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (self->win_ == nullptr) {
        why = "cannot open a window with an OpenGL context: " + lasterror;
        return nullptr;
    }
    glfwMakeContextCurrent(self->win_);
    if (!hassprites()) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        why = std::string("OpenGL ") + (version != nullptr ? version : "(unknown version)") +
              " has no point sprites; OpenGL 2.0 or GL_ARB_point_sprite is needed";
        return nullptr;
    }

    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            int mx = 0, my = 0;
            glfwGetMonitorPos(monitor, &mx, &my);
            glfwSetWindowPos(self->win_, mx + mode->width / 2 - width / 2, my + mode->height / 2 - height / 2);
        }
    }

    glfwSetWindowUserPointer(self->win_, self.get());
    connectinput(self->win_);
    glfwSetWindowCloseCallback(self->win_, onclose);
    glfwSetFramebufferSizeCallback(self->win_, onframebuffer);

    setupdrawing();
    int fbwidth = width, fbheight = height;
    glfwGetFramebufferSize(self->win_, &fbwidth, &fbheight);
    onframebuffer(self->win_, fbwidth, fbheight);
    glfwShowWindow(self->win_);
    for (int n = 0; n < 2; ++n) {
        glClear(GL_COLOR_BUFFER_BIT);
        self->swap();
    }
    self->pacer_.emplace(self->clock_, rate);
    return self;
}

window::~window() {
    if (win_ != nullptr) glfwDestroyWindow(win_);
    glfwTerminate();
}

void window::swap() {
    if (glfwGetCurrentContext() != win_ || win_ == nullptr) return;
    if (!intervalset_) {
        // The pacer keeps the rate; waiting for the retrace as well would
        // halve it whenever a frame just misses one.
        glfwSwapInterval(0);
        intervalset_ = true;
    }
    glfwSwapBuffers(win_);
}

bool window::stepdue() { return true; }

void window::present() {
    pacer_->wait();
    swap();
}

}  // namespace fluid::platform
