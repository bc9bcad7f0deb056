// The program's one window: a 1024 x 768 client area centred on the desktop
// with a double-buffered RGBA OpenGL context in pixel coordinates, the
// polled input of its events, and the paced presentation of its frames.
// In a browser (window_browser.cpp) it is the page's canvas with a WebGL
// context, and the browser's frames set the pace.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/eventinput.h"
#include "platform/pacer.h"
#include "platform/windowsize.h"

struct GLFWwindow;

namespace fluid::platform {

// The address of OpenGL function `name` in the current context (past
// OpenGL 1.1 the functions are found at run time), or null.
void* glfunction(const char* name);

class window {
public:
    static constexpr int width = windowwidth;
    static constexpr int height = windowheight;
    static constexpr int rate = 60;

    // Opens the window and shows it with two black frames. Returns null and
    // says why in `why` when there is no display or no usable OpenGL.
    static std::unique_ptr<window> open(const std::string& title, std::string& why);

    ~window();
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    eventinput& events() { return input_; }

    // Close requests (the window's close button) since the window opened.
    // The window stays open: the program decides what a request means.
    int closerequests() const { return closes_; }

    // Framebuffer pixels per window pixel: 1, or 2 on a Retina display,
    // where the framebuffer is twice the window in each direction. A size
    // in window pixels times this is the size to draw.
    float pixelscale() const { return pixelscale_; }

    // Whether the frame about to be made should step the fluid: always on
    // the desktop, where present() waits for the frame's slot; in a browser,
    // which calls at every refresh of the display whatever its rate, when
    // the pacer's next slot is due (pacer::due).
    bool stepdue();

    // Shows the back buffer at the end of the frame's slot (in a browser,
    // the frame shows when the call from the browser returns).
    void present();

private:
    window();
    void swap();

    static void pump(void* self);
    static void onframebuffer(GLFWwindow* w, int fbwidth, int fbheight);
    static void onclose(GLFWwindow* w);

    GLFWwindow* win_ = nullptr;
    systemclock clock_;     // paces the frames
    tickclock inputclock_;  // gates the taking in of events
    eventinput input_;
    std::optional<pacer> pacer_;
    bool intervalset_ = false;
    int closes_ = 0;
    float pixelscale_ = 1.0f;
};

}  // namespace fluid::platform
