// The window in a browser: the page's canvas (Module.canvas, 1024 x 768)
// through emscripten's GLFW, with a WebGL 1 context. The page calls the
// program once per refresh of the display; the pacer says which of those
// calls step the fluid, and the browser shows what was drawn when the call
// returns.
#include <GLES2/gl2.h>
#include <GLFW/glfw3.h>

#include "platform/glfwinput.h"
#include "platform/window.h"

namespace fluid::platform {

namespace {

std::string lasterror;

void noteerror(int, const char* description) { lasterror = description != nullptr ? description : "unknown error"; }

// Each particle is a point at its position in window pixels (attribute 0),
// rows counted from the bottom as OpenGL's window coordinates are; its
// colour is attribute 1 and its size in pixels attribute 2. For a centre on
// a half pixel the divisions and the viewport's mapping back are exact.
constexpr const char* vertexshader = R"(
attribute vec2 at;
attribute vec4 colour;
attribute float size;
varying vec4 shade;
void main() {
  gl_Position = vec4(at.x / 512.0 - 1.0, at.y / 384.0 - 1.0, 0.0, 1.0);
  gl_PointSize = size;
  shade = colour;
}
)";
constexpr const char* fragmentshader = R"(
precision mediump float;
varying vec4 shade;
void main() { gl_FragColor = shade; }
)";

GLuint compile(GLenum kind, const char* source, std::string& why) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[512] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    why = std::string("WebGL cannot compile the ") + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
          " shader: " + log;
    return 0;
}

// The drawing state, set once: nothing changes it afterwards. Each frame
// fills the bound buffer with 12 bytes per particle (x and y as floats, then
// red, green, blue and alpha bytes) and sets the point size.
bool setupdrawing(std::string& why) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexshader, why);
    if (vs == 0) return false;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentshader, why);
    if (fs == 0) return false;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "at");
    glBindAttribLocation(program, 1, "colour");
    glBindAttribLocation(program, 2, "size");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        why = "WebGL cannot link the shaders";
        return false;
    }
    glUseProgram(program);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 12, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12, reinterpret_cast<const void*>(8));
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, window::width, window::height);
    glClearColor(0, 0, 0, 1);
    return true;
}

}  // namespace

window::window() : input_(inputclock_, &window::pump, this) {}

// The page's events reach the callbacks between the browser's calls to the
// program, never during one: there is nothing to take in.
void window::pump(void*) {}

std::unique_ptr<window> window::open(const std::string& title, std::string& why) {
    glfwSetErrorCallback(noteerror);
    if (glfwInit() != GLFW_TRUE) {
        why = "cannot start GLFW in the page: " + lasterror;
        return nullptr;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    // An opaque canvas without depth, stencil or antialiasing: the squares'
    // edges stay on whole pixels.
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);

    std::unique_ptr<window> self(new window());
    self->win_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (self->win_ == nullptr) {
        why = "this browser cannot draw with WebGL: " + (lasterror.empty() ? std::string("no context") : lasterror);
        return nullptr;
    }
    glfwMakeContextCurrent(self->win_);
    glfwSetWindowUserPointer(self->win_, self.get());
    connectinput(self->win_);

    if (!setupdrawing(why)) return nullptr;
    glClear(GL_COLOR_BUFFER_BIT);
    self->pacer_.emplace(self->clock_, rate);
    return self;
}

// The canvas stays as it is: the page keeps showing the last frame.
window::~window() = default;

bool window::stepdue() { return pacer_->due(); }

void window::present() {}

}  // namespace fluid::platform
