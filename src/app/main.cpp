// fluid: the window program. Takes no arguments.
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/random.h"
#include "platform/window.h"
#include "render/draw.h"
#include "sim/frame.h"

namespace {

// Round to nearest even and no floating-point traps: a division by zero in
// the model gives an infinity and the program goes on.
void setupfloatingpoint() {
    std::fesetround(FE_TONEAREST);
    fedisableexcept(FE_ALL_EXCEPT);
}

std::string programname(const char* path) {
    if (path == nullptr || *path == '\0') return "fluid";
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

int main(int, char** argv) {
    setupfloatingpoint();
    fluid::platform::random rng;
    fluid::platform::stdout_console out;

    // The title is the program's own name, what a desktop shows for a window
    // whose program gave it none.
    std::string why;
    auto win = fluid::platform::window::open(programname(argv[0]), why);
    if (!win) {
        std::fprintf(stderr, "fluid: %s\n", why.c_str());
        return 1;
    }

    fluid::startscene(rng);
    while (fluid::runframe(win->events(), out, rng)) fluid::drawpoints(*win);
    return 0;
}
