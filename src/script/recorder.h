// Recording the live session: every answer the input queries give, written
// as a replay script that makes the same queries get the same answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/recordfile.h"
#include "script/commands.h"
#include "script/scriptedinput.h"
#include "sim/input.h"

namespace fluid::script {

// The input of the frame loop, recorded. The file begins with `recording 1`
// and `start`, the window's start scene; queries go to `from` and their
// answers are written to the file as the script lines that make a replay's
// queries answer the same: hold and release for A and the buttons, one hit a
// press of Escape or the space bar, and the pointer where a reading saw it
// move, with `at N` for a move within a frame. Frames with nothing new are
// counted and written as one `frames N`.
//
// The same lines from the last restart or change of scene on are kept in
// memory as a script of their own (kept()), which begins with the lines
// that make the box as it stood then: the window saves it. The file, when
// there is one, has the whole session.
class recordinput final : public input {
public:
    // `to`: the file, or null for the kept script alone.
    recordinput(input& from, platform::clock& c, platform::recordfile* to);
    // A session that starts on a scene: its lines instead of `start`.
    recordinput(input& from, platform::clock& c, platform::recordfile* to, const std::vector<command>& startlines);
    // A session that goes on from a script played to its end (a link's):
    // the script's whole `text` first, in the file and as the kept script,
    // standing for `frames` frames; the input as it left it, `held`
    // (settled: nothing waiting for a frame), paused or not and in view
    // `shown` as it left them.
    recordinput(input& from, platform::clock& c, platform::recordfile* to, const std::string& text,
                std::int64_t frames, const scriptedinput& held, bool paused, view shown);

    int keyhit(int key) override;
    int keydown(int key) override;
    int buttondown(int button) override;
    int pointerx() override;
    int pointery() override;

    // The window's pause, resume, step or restart (op::pause ... op::restart)
    // for the frame about to run: written before the frame's other lines,
    // in the order given.
    void control(op what);
    // The window's view changed to `v` before the frame about to run: a
    // `view` line among the controls, in the order given.
    void showview(view v);
    // The same for a command with values (the panel's `export vtk DIR`,
    // `export off`).
    void control(const command& c);
    // A change of the parameters before the frame about to run (the `set`
    // lines of setcommands): written after the frame's controls, in the
    // order given.
    void setting(const command& c);
    // A line the window carried out before the frame (an obstacle drawn
    // or erased): written with the controls, in the order given.
    void line(const command& c);

    // The kept script starts again at the line just given (a restart, or
    // the reset of a change of scene): in place of it and of the lines
    // before, `box`, the lines that make the box as that line left it
    // (boxlines and `start` for a restart; nothing for a reset, which
    // leaves the box as a script finds it), after the pause, the view and
    // the input held at the frame's start.
    void startover(const std::vector<command>& box);

    // The frame is over (the one that saw Escape included): its lines go to
    // the file's buffer, and at most every half second to the file.
    void endframe();
    // Everything gathered goes to the file, now.
    bool finish();

    // The kept script, as a recording: `recording 1`, then the lines since
    // the last restart or change of scene, the frames run since its last
    // line included; a script that replays what the window has shown since
    // then to the bit.
    std::string kept() const;

    // Writing more often than this costs a system call a frame for nothing
    // a user would notice; much less often and a killed program loses more.
    static constexpr std::int32_t flushevery = 500;  // ms

private:
    void reading(int axis, int value);
    void writeframes();
    // A line for both scripts (the kept one's at once).
    void both(const command& c);
    struct cut;
    // The kept script's first lines anew: its header, the pause, view and
    // held input as the frame found them, then `startover`'s box.
    std::string headof(const cut& c) const;

    input& from_;
    platform::clock& clock_;
    platform::recordfile* to_;
    std::uint32_t lastflush_;
    std::int64_t pendingframes_ = 0;  // run since the last line, not yet written

    std::string kept_;             // the kept script's lines, each with its line end
    std::int64_t keptframes_ = 0;  // its frames since its last line
    // The pause and the view as the lines so far leave them (the controls
    // say), and as they stood when startover was called in this frame.
    bool paused_ = false;
    view view_ = view::squares;
    struct cut {
        std::size_t at;  // the controls' line it replaces
        bool paused;
        view shown;
        std::vector<command> box;
    };
    std::optional<cut> cut_;

    // What a replay's input holds when the frame starts.
    int a_ = 0, left_ = 0, right_ = 0;
    int pointer_[2] = {0, 0};

    // This frame's controls and answers.
    std::vector<command> controls_;
    std::vector<command> settings_;
    int escapes_ = 0, spaces_ = 0;
    int newa_ = -1, newleft_ = -1, newright_ = -1;  // -1: not asked
    struct move {
        std::int64_t at;  // 0: before the frame
        int pos[2];
    };
    std::vector<move> moves_;  // moves_[0] is the position the frame starts with
    bool seen_[2] = {false, false};  // each axis read since the last move
    std::int64_t readings_ = 0;
};

}  // namespace fluid::script
