// The Python module fluid2d's compiled part: a World over the C interface
// (fluid2d/fluid2d.h), the particles as numpy arrays, the output and the
// dump as strings, every error as an exception carrying the library's
// message. The interpreter's lock is released while a world steps; each
// World takes one call at a time.
#include <fluid2d/fluid2d.h>

#include <mutex>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// The exception a failed call raises: a bad argument or script line is a
// ValueError, out of memory a MemoryError, a file not written an OSError,
// the rest a RuntimeError; each with the library's message.
[[noreturn]] void raise(int status) {
    // The message belongs to the thread whose call failed, so this has to run on that thread and
    // before another call fails there. The copy keeps the text once the library writes its next
    // message.
    const std::string message = fluid2d_lasterror();
    switch (status) {
        case FLUID2D_ERROR_ARGUMENT:
        case FLUID2D_ERROR_COMMAND:
            throw py::value_error(message);
        case FLUID2D_ERROR_MEMORY:
            // pybind11 turns std::bad_alloc into MemoryError, just as it turns py::value_error
            // into ValueError and std::runtime_error into RuntimeError, so these cases need no
            // Python calls of their own.
            throw std::bad_alloc();
        case FLUID2D_ERROR_WRITE: {
            // error_already_set takes over the Python error pending when it is built, so
            // PyErr_SetString has to come first. Both touch the interpreter, so its lock must be
            // held here.
            PyErr_SetString(PyExc_OSError, message.c_str());
            throw py::error_already_set();
        }
        default:
            throw std::runtime_error(message);
    }
}

// True for a frame that saw Escape.
bool checked(int status) {
    // The test leans on the order of the status numbers: 0 and 1 are the outcomes that are not
    // errors, and 2, FLUID2D_ERROR_ARGUMENT, is the lowest error. A new harmless status numbered
    // above 2 would be raised as an exception.
    if (status >= FLUID2D_ERROR_ARGUMENT) raise(status);
    return status == FLUID2D_ESCAPED;
}

// Owns one world handle and the mutex that keeps calls on it apart. Quick calls go through now,
// calls that may run frames through released, and readings that need two library calls in a row
// lock the mutex themselves.
class pyworld {
public:
    // When creation fails, checked throws out of the constructor, so Python gets no object and the
    // destructor does not run; world_ is still null then.
    explicit pyworld(int threads) { checked(fluid2d_create(threads, &world_)); }
    ~pyworld() { fluid2d_destroy(world_); }
    // A copy would hold the same handle and destroy it a second time.
    pyworld(const pyworld&) = delete;
    pyworld& operator=(const pyworld&) = delete;

    // A call on the world with the interpreter's lock held (quick ones).
    template <typename call>
    bool now(call&& c) {
        // A thread may wait here with the interpreter's lock in hand while another runs frames.
        // That ends, because released lets go of lock_ without needing the interpreter.
        std::lock_guard<std::mutex> hold(lock_);
        return checked(c(world_));
    }
    // A call that may run frames: the lock released meanwhile.
    template <typename call>
    bool released(call&& c) {
        int status = 0;
        {
            // The order of these two objects matters. The interpreter's lock is dropped before
            // waiting for lock_, and since destruction runs backwards, lock_ is freed before the
            // interpreter's lock is taken back. Swapped, this thread could hold lock_ while
            // waiting for a thread in now that holds the interpreter and waits for lock_: a
            // deadlock.
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> hold(lock_);
            status = c(world_);
        }
        // Checked only after the block, with the interpreter's lock held again, because raising
        // touches Python. It is still the calling thread, so the library's message is the right
        // one.
        return checked(status);
    }

    std::int32_t count() {
        std::int32_t n = 0;
        now([&](fluid2d_world* w) { return fluid2d_count(w, &n); });
        return n;
    }

    // (count, 2) float32 from one of the copying readings.
    py::array_t<float> pairs(int (*read)(const fluid2d_world*, float*, size_t)) {
        // One hold covers both the count and the copy, so no frame can add particles between
        // sizing the array and filling it. The library is called directly, not through now,
        // because std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> hold(lock_);
        std::int32_t n = 0;
        checked(fluid2d_count(world_, &n));
        py::array_t<float> out({static_cast<py::ssize_t>(n), py::ssize_t{2}});
        // The capacity is counted in floats, not rows: 3 particles give a (3, 2) array and a
        // capacity of 6. The library writes the two values of a particle side by side, which is
        // numpy's default row order.
        checked(read(world_, out.mutable_data(), 2 * static_cast<std::size_t>(n)));
        return out;
    }

    py::array_t<std::int32_t> neighbours() {
        // Locked across both calls for the same reason as in pairs; here the capacity is one value
        // per particle.
        std::lock_guard<std::mutex> hold(lock_);
        std::int32_t n = 0;
        checked(fluid2d_count(world_, &n));
        py::array_t<std::int32_t> out(static_cast<py::ssize_t>(n));
        checked(fluid2d_neighbourcounts(world_, out.mutable_data(), static_cast<std::size_t>(n)));
        return out;
    }

    std::string output() {
        const char* text = nullptr;
        std::size_t length = 0;
        now([&](fluid2d_world* w) { return fluid2d_output(w, &text, &length); });
        return std::string(text, length);
    }

    std::string dump(bool decimal) {
        // The library lends its text only until the next dump on this world, so lock_ stays held
        // until the returned string has its own copy.
        std::lock_guard<std::mutex> hold(lock_);
        const char* text = nullptr;
        std::size_t length = 0;
        checked(fluid2d_dump(world_, decimal ? 1 : 0, &text, &length));
        return std::string(text, length);
    }

private:
    // Stays null until fluid2d_create succeeds, and is not changed after that.
    fluid2d_world* world_ = nullptr;
    std::mutex lock_;
};

}  // namespace

PYBIND11_MODULE(_fluid2d, m) {
    m.doc() = "The two-dimensional particle fluid of fluid2d (libfluid2d), to the bit as its programs run it.";
    m.attr("version") = fluid2d_version();
    m.attr("arithmetic") = fluid2d_arithmetic();
    // The header's enums are unknown to pybind11 as types, so the casts to int are what make these
    // constants plain Python integers.
    m.attr("BUTTON_LEFT") = static_cast<int>(FLUID2D_BUTTON_LEFT);
    m.attr("BUTTON_RIGHT") = static_cast<int>(FLUID2D_BUTTON_RIGHT);
    m.attr("KEY_A") = static_cast<int>(FLUID2D_KEY_A);
    m.attr("KEY_SPACE") = static_cast<int>(FLUID2D_KEY_SPACE);
    m.attr("KEY_ESCAPE") = static_cast<int>(FLUID2D_KEY_ESCAPE);

    using w = pyworld;
    // Python's object owns the pyworld, so the world and its threads end when the last reference
    // goes. Methods that may run frames return whether Escape was seen; the others discard the
    // bool from now and return None or their reading.
    py::class_<pyworld>(m, "World", "One simulation: particles, the input its frames read, its threads, its output.")
        .def(py::init<int>(), py::arg("threads") = 0,
             "A world with no particles; threads 1 to 64, or 0 for the programs' default.")
        .def_property_readonly("threads", [](w& self) {
            int threads = 0;
            self.now([&](fluid2d_world* f) { return fluid2d_threads(f, &threads); });
            return threads;
        })
        .def("addparticle", [](w& self, float x, float y) { self.now([&](fluid2d_world* f) { return fluid2d_addparticle(f, x, y); }); },
             py::arg("x"), py::arg("y"), "One particle at rest at (x, y), in pixels.")
        .def("addblock",
             [](w& self, double x, double y, std::int32_t cols, std::int32_t rows, double gap) {
                 self.now([&](fluid2d_world* f) { return fluid2d_addblock(f, x, y, cols, rows, gap); });
             },
             py::arg("x"), py::arg("y"), py::arg("cols"), py::arg("rows"), py::arg("gap"),
             "cols x rows particles at rest, gap pixels apart, the first at (x, y).")
        .def("startscene", [](w& self) { self.now(fluid2d_startscene); },
             "The window program's first particle.")
        .def("pour", [](w& self, int x, int y) { self.now([&](fluid2d_world* f) { return fluid2d_pour(f, x, y); }); },
             py::arg("x"), py::arg("y"), "Six particles poured at (x, y) as a frame with A held pours them.")
        .def("setpointer", [](w& self, int x, int y) { self.now([&](fluid2d_world* f) { return fluid2d_setpointer(f, x, y); }); },
             py::arg("x"), py::arg("y"), "The pointer at (x, y) from the next frame on.")
        .def("setbutton",
             [](w& self, int button, bool down) { self.now([&](fluid2d_world* f) { return fluid2d_setbutton(f, button, down ? 1 : 0); }); },
             py::arg("button"), py::arg("down"), "Holds or releases BUTTON_LEFT (pull) or BUTTON_RIGHT (swirl).")
        .def("setkey", [](w& self, int key, bool down) { self.now([&](fluid2d_world* f) { return fluid2d_setkey(f, key, down ? 1 : 0); }); },
             py::arg("key"), py::arg("down"), "Holds or releases KEY_A: every frame pours while it is held.")
        .def("hitkey", [](w& self, int key) { self.now([&](fluid2d_world* f) { return fluid2d_hitkey(f, key); }); },
             py::arg("key"), "One press of KEY_SPACE (a report) or KEY_ESCAPE, seen by the next frame.")
        .def("pull", [](w& self, int x, int y) { return self.released([&](fluid2d_world* f) { return fluid2d_pull(f, x, y); }); },
             py::arg("x"), py::arg("y"), "One frame pulling towards (x, y); True when it saw Escape.")
        .def("swirl", [](w& self, int x, int y) { return self.released([&](fluid2d_world* f) { return fluid2d_swirl(f, x, y); }); },
             py::arg("x"), py::arg("y"), "One frame swirling about (x, y); True when it saw Escape.")
        .def("step",
             [](w& self, std::int32_t frames) {
                 // Nothing inside the lambda may touch a Python object, since it runs without the
                 // interpreter's lock; the frame count is already a C++ integer.
                 return self.released([&](fluid2d_world* f) { return fluid2d_stepframes(f, frames); });
             },
             py::arg("frames") = 1, "Runs frames frames; True when one saw Escape (and the rest did not run).")
        .def("command",
             [](w& self, const std::string& line) {
                 return self.released([&](fluid2d_world* f) { return fluid2d_command(f, line.c_str()); });
             },
             py::arg("line"), "One line of a replay script; True when a frame saw Escape.")
        .def("runscript",
             [](w& self, const std::string& text) {
                 // pybind11 has copied the script into a std::string, so it can be read without
                 // the interpreter's lock. Passing data and size means the text needs no
                 // terminator.
                 return self.released([&](fluid2d_world* f) { return fluid2d_runscript(f, text.data(), text.size()); });
             },
             py::arg("text"), "A whole replay script, checked first, run as fluid2d-replay runs it.")
        .def_property_readonly("count", &w::count, "The number of particles.")
        .def("__len__", &w::count)
        .def_property_readonly("positions", [](w& self) { return self.pairs(fluid2d_positions); }, "(count, 2) float32: x, y.")
        .def_property_readonly("velocities", [](w& self) { return self.pairs(fluid2d_velocities); }, "(count, 2) float32: vx, vy.")
        .def_property_readonly("densities", [](w& self) { return self.pairs(fluid2d_densities); }, "(count, 2) float32: density, near-density.")
        .def_property_readonly("pressures", [](w& self) { return self.pairs(fluid2d_pressures); }, "(count, 2) float32: pressure, near-pressure.")
        .def_property_readonly("neighbours", &w::neighbours, "(count,) int32: each particle's neighbour records.")
        .def_property_readonly("output", &w::output, "The reports and dumps printed since the output was cleared.")
        .def("clearoutput", [](w& self) { self.now(fluid2d_clearoutput); })
        .def("dump", &w::dump, py::arg("decimal") = false, "The dump command's lines for the world as it stands.");
}
