#include "render/panel.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gl.h"
#include "platform/window.h"
#include "platform/windowsize.h"
#include "render/colourmap.h"

namespace fluid {

namespace {

constexpr float margin = 8;  // window pixels between the panel and the window's edges

// Opaque, so that its pixels never depend on the fluid behind it and can be
// kept from frame to frame.
constexpr float backgroundgrey = 0.06f;

}  // namespace

// ---- The kept pixels ---------------------------------------------------------
// The panel's pixels are kept in a framebuffer object and copied back over
// each frame while nothing on the panel changes. A software renderer (Mesa's
// llvmpipe, as under Xvfb) draws the panel, or even one textured square of
// its size, at a few nanoseconds a pixel: 0.4 ms of CPU a frame for this
// panel. A copy of a rectangle between buffers of the same layout is a
// memory copy. Both copies flip the rows, which undo each other, so that
// the rows go over in memory order where the window's rows and the
// object's run in opposite directions (llvmpipe copies only unflipped
// rectangles as memory).
class panel::pixelstore {
public:
    // Null where OpenGL has no framebuffer objects (3.0, or the
    // ARB_framebuffer_object extension); the panel is then drawn anew
    // every frame.
    static std::unique_ptr<pixelstore> make(int width, int height) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        int major = 0;
        const bool three = version != nullptr && std::sscanf(version, "%d", &major) == 1 && major >= 3;
        if (!three && (extensions == nullptr || std::strstr(extensions, "GL_ARB_framebuffer_object") == nullptr))
            return nullptr;
        std::unique_ptr<pixelstore> s(new pixelstore());
        if (!s->load() || !s->create(width, height)) return nullptr;
        return s;
    }
    ~pixelstore() {
        if (framebuffer_ != 0) deleteframebuffers_(1, &framebuffer_);
        if (texture_ != 0) glDeleteTextures(1, &texture_);
    }
    pixelstore(const pixelstore&) = delete;
    pixelstore& operator=(const pixelstore&) = delete;

    // The rectangle at (x, y), w by h framebuffer pixels with rows from the
    // bottom, from the back buffer into the store, and back.
    void take(int x, int y, int w, int h) { copy(0, framebuffer_, x, y, w, h); }
    void put(int x, int y, int w, int h) { copy(framebuffer_, 0, x, y, w, h); }

private:
    pixelstore() = default;

    bool load() {
        genframebuffers_ = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(platform::glfunction("glGenFramebuffers"));
        deleteframebuffers_ = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(platform::glfunction("glDeleteFramebuffers"));
        bindframebuffer_ = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(platform::glfunction("glBindFramebuffer"));
        attach_ = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(platform::glfunction("glFramebufferTexture2D"));
        status_ = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(platform::glfunction("glCheckFramebufferStatus"));
        blit_ = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(platform::glfunction("glBlitFramebuffer"));
        return genframebuffers_ && deleteframebuffers_ && bindframebuffer_ && attach_ && status_ && blit_;
    }

    // BGRA, the window's own order on X and Windows, so that a copy needs
    // no conversion.
    bool create(int width, int height) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        genframebuffers_(1, &framebuffer_);
        bindframebuffer_(GL_FRAMEBUFFER, framebuffer_);
        attach_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = status_(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        bindframebuffer_(GL_FRAMEBUFFER, 0);
        return complete && glGetError() == GL_NO_ERROR;
    }

    void copy(GLuint from, GLuint to, int x, int y, int w, int h) {
        glPushAttrib(GL_SCISSOR_BIT);  // a blit is scissored too
        glDisable(GL_SCISSOR_TEST);
        bindframebuffer_(GL_READ_FRAMEBUFFER, from);
        bindframebuffer_(GL_DRAW_FRAMEBUFFER, to);
        blit_(x, y, x + w, y + h, x, y + h, x + w, y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        bindframebuffer_(GL_FRAMEBUFFER, 0);
        glPopAttrib();
    }

    PFNGLGENFRAMEBUFFERSPROC genframebuffers_ = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteframebuffers_ = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindframebuffer_ = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach_ = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC status_ = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_ = nullptr;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
};

// ---- The panel ---------------------------------------------------------------

panel::panel(float pixelscale) : scale_(pixelscale) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written to the user's folder
    io.LogFilename = nullptr;
    // The pointer keeps the system's arrow.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    ImGui_ImplOpenGL2_Init();
    // The font is drawn one texel to one pixel: nearest sampling looks the
    // same and costs a software renderer less than linear.
    ImGui_ImplOpenGL2_CreateFontsTexture();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(io.Fonts->TexID)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    store_ = pixelstore::make(fb(platform::windowwidth), fb(platform::windowheight));
}

panel::~panel() {
    store_.reset();
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext();
}

int panel::fb(int windowpixels) const { return framebufferpixels(windowpixels, scale_); }

bool panel::claims(int x, int y) const { return visible && x >= x0_ && x < x1_ && y >= y0_ && y < y1_; }

cover panel::keep(const panelview& v, const panelpointer& p) {
    putnow_ = false;
    if (!visible) {
        kept_ = false;
        return {};
    }
    // Built anew when what it shows changes, while the pointer is over it
    // (buttons light up under it), on the frame it leaves, and while a
    // button is down; other frames copy its kept pixels, over a rectangle
    // known before the fluid is drawn: the squares wholly under it are left
    // out.
    now_ = v.title + '\n' + std::to_string(v.view) + ' ' + v.legendtitle + ' ' + v.legendlo + ' ' + v.legendhi + '\n';
    for (const std::string& l : v.figures) now_ += l + '\n';
    for (const std::string& l : v.report) now_ += l + '\n';
    for (const panelview::slider& sl : v.sliders) {
        char value[32];
        std::snprintf(value, sizeof value, " %a\n", static_cast<double>(sl.value));
        now_ += sl.label + value;
    }
    now_ += std::to_string(v.tool) + ' ' + v.toolhint + '\n' + std::to_string(v.scene) + ' ' + v.savename + '\n' + v.savemessage + '\n';
    bool pressed = false;
    for (int b = 0; b < 3; ++b) pressed = pressed || p.presses[b] > 0 || p.down[b];
    // A field with the keyboard takes what is typed each frame.
    if (!kept_ || now_ != shown_ || claims(p.x, p.y) || pointerwasin_ || pressed || typing_ || !p.typed.empty())
        return {};
    putnow_ = true;
    return cover{x0_, y0_, x1_, y1_};
}

unsigned panel::draw(const panelview& v, const panelpointer& p) {
    picked_ = -1;
    pickedscene_ = -1;
    renamed_ = submitted_ = false;
    change_ = panelchange();
    if (!visible) {
        typing_ = false;
        return 0;
    }
    toolchosen_ = -1;
    if (putnow_) {
        store_->put(fb(x0_), fb(platform::windowheight - y1_), fb(x1_ - x0_), fb(y1_ - y0_));
        return 0;
    }
    const int before[4] = {x0_, y0_, x1_, y1_};
    const bool in = claims(p.x, p.y);
    const bool settled = now_ == shown_;
    const unsigned pressed = build(v, p);
    pointerwasin_ = in;
    shown_ = now_;
    // Dear ImGui sizes a window from its last frame's contents: a panel
    // whose text changed is built at its old size first, then at its new
    // one. So it is kept only when built twice running with the same text
    // and the same size; kept at the old size, its buttons would show
    // beside where they take clicks until the next change.
    kept_ = store_ && settled && x0_ == before[0] && y0_ == before[1] && x1_ == before[2] && y1_ == before[3];
    if (kept_) store_->take(fb(x0_), fb(platform::windowheight - y1_), fb(x1_ - x0_), fb(y1_ - y0_));
    return pressed;
}

unsigned panel::build(const panelview& v, const panelpointer& p) {
    unsigned pressed = 0;
    ImGuiIO& io = ImGui::GetIO();
    // The pointer from the window's input tables: Dear ImGui's GLFW backend
    // would ask the X server for the pointer, the focus and the window's
    // size on every frame, a round trip each.
    io.DisplaySize = ImVec2(static_cast<float>(platform::windowwidth), static_cast<float>(platform::windowheight));
    io.DisplayFramebufferScale = ImVec2(scale_, scale_);
    io.DeltaTime = p.seconds > 0 ? static_cast<float>(p.seconds) : 1.0f / 60;
    io.MousePos = ImVec2(static_cast<float>(p.x), static_cast<float>(p.y));
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = p.down[b] || p.presses[b] > 0;
    // The keyboard by the window's virtual-key codes, which index KeysDown.
    static constexpr ImGuiKey_ editing[] = {ImGuiKey_Backspace, ImGuiKey_Delete, ImGuiKey_LeftArrow,
                                            ImGuiKey_RightArrow, ImGuiKey_Home, ImGuiKey_End,
                                            ImGuiKey_Enter, ImGuiKey_Escape, ImGuiKey_Tab};
    static_assert(sizeof editing / sizeof editing[0] == sizeof editkeys / sizeof editkeys[0]);
    for (std::size_t k = 0; k < sizeof editkeys / sizeof editkeys[0]; ++k) {
        io.KeyMap[editing[k]] = editkeys[k];
        io.KeysDown[editkeys[k]] = p.keys[editkeys[k]];
    }
    io.KeyCtrl = p.keys[ctrlkeys[0]] || p.keys[ctrlkeys[1]];
    io.KeyShift = p.keys[shiftkeys[0]] || p.keys[shiftkeys[1]];
    for (const unsigned c : p.typed) io.AddInputCharacter(c);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(platform::windowwidth) - margin, margin), ImGuiCond_Always, ImVec2(1, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    // After "###" is the window's name, the same whatever the title says.
    ImGui::Begin((v.title + "###panel").c_str(), nullptr, flags);
    for (const std::string& l : v.figures) ImGui::TextUnformatted(l.c_str());
    ImGui::Separator();
    for (std::size_t i = 0; i < v.buttons.size(); ++i) {
        const panelview::button& b = v.buttons[i];
        if (i > 0) ImGui::SameLine();
        ImGui::BeginDisabled(!b.enabled);
        if (ImGui::Button(b.label.c_str())) pressed |= 1u << i;
        ImGui::EndDisabled();
        if (i == 0) {
            pausex_ = static_cast<int>((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2);
            pausey_ = static_cast<int>((ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        }
    }
    if (!v.sliders.empty()) {
        ImGui::Separator();
        // Narrow, so that the panel keeps to its corner.
        ImGui::PushItemWidth(120);
        for (std::size_t i = 0; i < v.sliders.size(); ++i) {
            const panelview::slider& sl = v.sliders[i];
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::SmallButton("reset")) {
                change_.slider = static_cast<int>(i);
                change_.reset = true;
            }
            ImGui::SameLine();
            float value = sl.value;
            if (ImGui::SliderFloat(sl.label.c_str(), &value, sl.low, sl.high, "%.4g", ImGuiSliderFlags_AlwaysClamp) &&
                !change_.reset) {
                change_.slider = static_cast<int>(i);
                change_.value = value;
            }
            ImGui::PopID();
        }
        ImGui::PopItemWidth();
        for (std::size_t i = 0; i < v.presets.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            if (ImGui::Button(v.presets[i].c_str())) change_.preset = static_cast<int>(i);
        }
    }
    toolchosen_ = -1;
    if (!v.tools.empty()) {
        ImGui::Separator();
        for (std::size_t i = 0; i < v.tools.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            const bool lit = static_cast<int>(i) == v.tool;
            if (lit) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            if (ImGui::Button(v.tools[i].c_str())) toolchosen_ = static_cast<int>(i);
            if (lit) ImGui::PopStyleColor();
        }
        if (!v.toolhint.empty()) ImGui::TextUnformatted(v.toolhint.c_str());
    }
    buildviewmenu(v);
    buildlegend(v);
    buildscenemenu(v);
    buildsavefield(v, p);
    ImGui::Separator();
    ImGui::TextUnformatted(v.reporthead.c_str());
    for (const std::string& l : v.report) ImGui::TextUnformatted(l.c_str());
    // The keys folded away at first: with the views and the parameters the
    // panel would otherwise outgrow the window once a report is shown.
    if (ImGui::CollapsingHeader("Keys"))
        for (const std::string& c : v.controls) ImGui::TextUnformatted(c.c_str());
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    x0_ = static_cast<int>(std::floor(pos.x));
    y0_ = static_cast<int>(std::floor(pos.y));
    x1_ = static_cast<int>(std::ceil(pos.x + size.x));
    y1_ = static_cast<int>(std::ceil(pos.y + size.y));
    ImGui::End();
    ImGui::Render();

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // The fluid's squares are drawn with an alpha test (alpha >= 0.5); the
    // panel's letters would lose their soft edges to it.
    glDisable(GL_ALPHA_TEST);
    clearbehind();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glPopAttrib();
    return pressed;
}

// The views as a row of choices, three to a line: a menu that opens no
// popup, so that everything it shows lies in the panel's rectangle.
void panel::buildviewmenu(const panelview& v) {
    if (v.views.empty()) return;
    ImGui::Separator();
    ImGui::TextUnformatted("View (V):");
    for (std::size_t i = 0; i < v.views.size() && i < 8; ++i) {
        if (i % 3 != 0) ImGui::SameLine();
        if (ImGui::RadioButton(v.views[i].c_str(), v.view == static_cast<int>(i))) picked_ = static_cast<int>(i);
        viewat_[i][0] = static_cast<int>((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2);
        viewat_[i][1] = static_cast<int>((ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    }
}

// The scenes as two rows of small buttons, the one chosen last lit, and
// under them the description of the one under the pointer or, with none,
// of the one chosen.
void panel::buildscenemenu(const panelview& v) {
    if (v.scenes.empty()) return;
    ImGui::Separator();
    int hovered = -1;
    const std::size_t perrow = (v.scenes.size() + 1) / 2;
    ImGui::TextUnformatted("Scene ([ ]):");
    for (std::size_t i = 0; i < v.scenes.size(); ++i) {
        if (i % perrow != 0) ImGui::SameLine();
        const bool lit = static_cast<int>(i) == v.scene;
        if (lit) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::SmallButton(v.scenes[i].c_str())) pickedscene_ = static_cast<int>(i);
        if (lit) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) hovered = static_cast<int>(i);
    }
    const int about = hovered >= 0 ? hovered : v.scene;
    if (about >= 0 && static_cast<std::size_t>(about) < v.sceneabouts.size())
        ImGui::TextWrapped("%s", v.sceneabouts[static_cast<std::size_t>(about)].c_str());
}

// The file the session is saved in, editable, its Save button beside it,
// and what the last Save did under them.
void panel::buildsavefield(const panelview& v, const panelpointer&) {
    if (v.savename.empty() && v.savemessage.empty() && v.scenes.empty()) return;
    char text[1024];
    const std::string& shown = typing_ ? field_ : v.savename;
    std::snprintf(text, sizeof text, "%s", shown.c_str());
    ImGui::PushItemWidth(260);
    if (ImGui::InputText("##savename", text, sizeof text, ImGuiInputTextFlags_EnterReturnsTrue)) submitted_ = true;
    ImGui::PopItemWidth();
    typing_ = ImGui::IsItemActive();
    field_ = text;
    renamed_ = field_ != v.savename;
    ImGui::SameLine();
    if (ImGui::Button("Save (Ctrl+S)")) submitted_ = true;
    if (v.savemessage.empty()) return;
    if (v.savefailed) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
    ImGui::TextWrapped("%s", v.savemessage.c_str());
    if (v.savefailed) ImGui::PopStyleColor();
}

// A coloured view's legend: its title, the colour bar, the range's ends
// under the bar's ends.
void panel::buildlegend(const panelview& v) {
    if (v.legendtitle.empty()) return;
    ImGui::TextUnformatted(v.legendtitle.c_str());
    constexpr float barwidth = 256, barheight = 10;  // window pixels
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* c = mapcolour(i);
        const float x = at.x + barwidth * static_cast<float>(i) / 256;
        draw->AddRectFilled(ImVec2(x, at.y), ImVec2(x + barwidth / 256, at.y + barheight), IM_COL32(c[0], c[1], c[2], 255));
    }
    ImGui::Dummy(ImVec2(barwidth, barheight));
    ImGui::TextUnformatted(v.legendlo.c_str());
    ImGui::SameLine(at.x - ImGui::GetWindowPos().x + barwidth - ImGui::CalcTextSize(v.legendhi.c_str()).x);
    ImGui::TextUnformatted(v.legendhi.c_str());
}

// The background: a scissored clear, which a software renderer fills whole
// tiles at a time without shading a pixel.
void panel::clearbehind() const {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(fb(x0_), fb(platform::windowheight - y1_), fb(x1_ - x0_), fb(y1_ - y0_));
    glClearColor(backgroundgrey, backgroundgrey, backgroundgrey, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

}  // namespace fluid
