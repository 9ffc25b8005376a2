// PickerWindow.cpp — the picker's window: SDL events turned into the picker's state calls, and one
// canvas drawn by us (the picture scaled to its place, the frame, the calculator's screen drawn as
// the preview draws it, the status line in the VGA font) sent to the window's surface. It sleeps
// in SDL_WaitEvent while nothing happens; once the frame stops, the converter's own object
// replaces the quick likeness shown while it moved.
#include "picker/PickerWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "picker/PickerFont.h"
#include "picker/PickerWindowSystem.h"
#include "tone/Preview.h"

namespace {

constexpr int Margin = 8;
constexpr int StatusLines = 2;
constexpr int StatusHeight = StatusLines * 16 + Margin;
constexpr Uint32 Background = 0x282828;
// After the last move, this long without another before the converter's object is made.
constexpr Uint32 SettleMs = 150;

struct Layout {
    int width = 0;
    int height = 0;
    PictureView view;    // the picture
    int screenLeft = 0;  // the calculator's screen
    int screenTop = 0;
    int screenScale = 1;
};

class Window {
public:
    explicit Window(PickerSession& session) : s_(session), quick_(*session.picture) {
        // PICGROB_PICK_LOG names a file that gets a line for every screen shown (for the tests
        // and the benchmark): what it shows, how long after the input it came, and where.
        if (const char* log = SDL_getenv("PICGROB_PICK_LOG")) log_ = std::fopen(log, "a");
    }
    ~Window() {
        if (log_ != nullptr) std::fclose(log_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    PickerEnd Run() {
        window_ = SDL_CreateWindow(s_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   1280, 720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ == nullptr) {
            std::fprintf(stderr, "%s: cannot open a window: %s\n", s_.title.c_str(),
                         SDL_GetError());
            return PickerEnd::NoWindow;
        }
        Relayout();
        inputAt_ = SDL_GetPerformanceCounter();
        Exact();
        Draw();
        for (;;) {
            SDL_Event event;
            const bool got =
                settled_ ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, SettleMs) != 0;
            if (!got) {
                if (!settled_) {
                    inputAt_ = SDL_GetPerformanceCounter();
                    Exact();
                    Draw();
                }
                continue;
            }
            bool changed = false;
            inputAt_ = SDL_GetPerformanceCounter();
            do {
                const PickerEnd end = Handle(event, changed);
                if (end != PickerEnd::NoWindow) {
                    SDL_DestroyWindow(window_);
                    return end;
                }
            } while (SDL_PollEvent(&event) != 0);
            if (changed) {
                Likeness();
                settled_ = false;
            }
            if (dirty_) Draw();
        }
    }

private:
    // One event; the window's end, or NoWindow to go on.
    PickerEnd Handle(const SDL_Event& event, bool& changed) {
        PickerState& state = s_.state;
        double x = 0, y = 0;
        switch (event.type) {
            case SDL_QUIT:
                return PickerEnd::Cancel;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_RESIZED) {
                    Relayout();
                    dirty_ = true;
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    dirty_ = true;
                } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    return PickerEnd::Cancel;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    WindowToPicture(layout_.view, event.button.x, event.button.y, x, y);
                    PressPointer(state, x, y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (state.drag != PickerState::Drag::None) {
                    WindowToPicture(layout_.view, event.motion.x, event.motion.y, x, y);
                    changed |= MovePointer(state, x, y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT &&
                    state.drag != PickerState::Drag::None) {
                    WindowToPicture(layout_.view, event.button.x, event.button.y, x, y);
                    changed |= ReleasePointer(state, x, y);
                }
                break;
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                WindowToPicture(layout_.view, mx, my, x, y);
                const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                                  : event.wheel.y;
                changed |= ScaleAbout(state, steps, x, y);
                break;
            }
            case SDL_KEYDOWN:
                return Key(event.key.keysym, changed);
            default:
                break;
        }
        return PickerEnd::NoWindow;
    }

    PickerEnd Key(const SDL_Keysym& key, bool& changed) {
        PickerState& state = s_.state;
        PickerSettings& settings = s_.settings;
        const int step = (key.mod & KMOD_SHIFT) != 0 ? 10 : 1;
        const double cx = state.area.left + state.area.width / 2.0;
        const double cy = state.area.top + state.area.height / 2.0;
        switch (key.sym) {
            case SDLK_ESCAPE:
                return PickerEnd::Cancel;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                if ((key.mod & KMOD_ALT) != 0) {
                    FullScreen();
                    break;
                }
                return PickerEnd::Write;
            case SDLK_F11:
                FullScreen();
                break;
            case SDLK_LEFT:
                changed |= Nudge(state, -step, 0);
                break;
            case SDLK_RIGHT:
                changed |= Nudge(state, step, 0);
                break;
            case SDLK_UP:
                changed |= Nudge(state, 0, -step);
                break;
            case SDLK_DOWN:
                changed |= Nudge(state, 0, step);
                break;
            case SDLK_PLUS:
            case SDLK_EQUALS:
            case SDLK_KP_PLUS:
                changed |= ScaleAbout(state, 1, cx, cy);
                break;
            case SDLK_MINUS:
            case SDLK_KP_MINUS:
                changed |= ScaleAbout(state, -1, cx, cy);
                break;
            case SDLK_m: {
                // The converter's choice, each method, then a plain threshold.
                std::vector<std::string> cycle = {""};
                cycle.insert(cycle.end(), s_.choices.methods.begin(), s_.choices.methods.end());
                cycle.push_back(PlainThreshold);
                auto at = std::find(cycle.begin(), cycle.end(), settings.method);
                settings.method =
                    at == cycle.end() || at + 1 == cycle.end() ? cycle.front() : *(at + 1);
                changed = true;
                break;
            }
            case SDLK_g:
                settings.greys = settings.greys == 2                            ? 4
                                 : settings.greys == 4 && s_.choices.eightGreys ? 8
                                                                                : 2;
                changed = true;
                break;
            case SDLK_i:
                settings.invert = !settings.invert;
                changed = true;
                break;
            case SDLK_a:
                if (s_.choices.levels) {
                    settings.autoLevels = !settings.autoLevels;
                    changed = true;
                }
                break;
            case SDLK_l:
                settings.threshold = std::max(0, settings.threshold - ThresholdStep);
                changed = true;
                break;
            case SDLK_d:
                settings.threshold = std::min(255, settings.threshold + ThresholdStep);
                changed = true;
                break;
            case SDLK_c:
                if (s_.choices.calculators.size() > 1) {
                    const auto& list = s_.choices.calculators;
                    auto at =
                        std::find(list.begin(), list.end(),
                                  settings.calculator.empty() ? list.front() : settings.calculator);
                    settings.calculator =
                        at == list.end() || at + 1 == list.end() ? list.front() : *(at + 1);
                    // The first is the converter's default: no option for it.
                    if (settings.calculator == list.front()) settings.calculator.clear();
                    // Its screen's shape: the frame keeps its width and middle.
                    s_.screen = ScreenOfCalculator(settings.calculator);
                    state.aspect = {s_.screen.width, s_.screen.height};
                    if (!state.free) {
                        PickRect frame = state.area;
                        frame.height = static_cast<int>(static_cast<long long>(frame.width) *
                                                        s_.screen.height / s_.screen.width);
                        frame.top = state.area.top + (state.area.height - frame.height) / 2;
                        state.area = frame;
                        ScaleAbout(state, 0, 0, 0);
                        state.area =
                            MoveArea(state.area, 0, 0, state.pictureWidth, state.pictureHeight);
                        if (state.area.height > state.pictureHeight)
                            state.area =
                                LargestFrame(state.pictureWidth, state.pictureHeight, state.aspect);
                    }
                    Relayout();
                    changed = true;
                }
                break;
            default:
                break;
        }
        return PickerEnd::NoWindow;
    }

    void FullScreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // Places the picture, the screen and the status line for the window's size, and scales the
    // picture to its place once.
    void Relayout() {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        layout_.width = std::max(1, width);
        layout_.height = std::max(1, height);
        const int objectHeight = s_.screen.height;
        const int room = layout_.height - StatusHeight - 2 * Margin;
        int scale = 1;
        while (s_.screen.width * (scale + 1) <= layout_.width * 2 / 5 &&
               objectHeight * (scale + 1) <= room)
            ++scale;
        layout_.screenScale = scale;
        layout_.screenLeft = layout_.width - Margin - s_.screen.width * scale;
        layout_.screenTop = Margin;
        const int viewWidth = std::max(1, layout_.screenLeft - 2 * Margin);
        layout_.view = FitPictureView(s_.state.pictureWidth, s_.state.pictureHeight, Margin, Margin,
                                      viewWidth, std::max(1, room));
        ScalePicture();
    }

    // The picture at its place's size, each window pixel the mean of the decoded pixels it
    // covers (up to four a side, enough for a picture on screen).
    void ScalePicture() {
        const Picture& picture = *s_.picture;
        const PictureView& view = layout_.view;
        shownWidth_ = std::max(1, static_cast<int>(view.scale * view.pictureWidth));
        shownHeight_ = std::max(1, static_cast<int>(view.scale * view.pictureHeight));
        shown_.assign(static_cast<std::size_t>(shownWidth_) * shownHeight_, 0);
        const double sx = static_cast<double>(picture.width) / shownWidth_;
        const double sy = static_cast<double>(picture.height) / shownHeight_;
        const std::size_t held = picture.pixels.size();
        const auto colourAt = [&](int x, int y, int c) -> int {
            const std::size_t p = static_cast<std::size_t>(y) * picture.width + x;
            if (picture.indexed) return p < held ? picture.palette[picture.pixels[p]][c] : 0;
            return 3 * p + 2 < held ? picture.pixels[3 * p + c] : 0;
        };
        for (int y = 0; y < shownHeight_; ++y) {
            const int y0 = static_cast<int>(y * sy);
            const int y1 = std::clamp(static_cast<int>((y + 1) * sy), y0 + 1,
                                      std::min(picture.height, y0 + 4));
            for (int x = 0; x < shownWidth_; ++x) {
                const int x0 = static_cast<int>(x * sx);
                const int x1 = std::clamp(static_cast<int>((x + 1) * sx), x0 + 1,
                                          std::min(picture.width, x0 + 4));
                int sum[3] = {0, 0, 0}, count = 0;
                for (int v = y0; v < y1; ++v)
                    for (int u = x0; u < x1; ++u, ++count)
                        for (int c = 0; c < 3; ++c) sum[c] += colourAt(u, v, c);
                count = std::max(1, count);
                shown_[static_cast<std::size_t>(y) * shownWidth_ + x] =
                    static_cast<Uint32>(sum[0] / count) << 16 |
                    static_cast<Uint32>(sum[1] / count) << 8 | static_cast<Uint32>(sum[2] / count);
            }
        }
    }

    void Likeness() {
        grob_ = quick_.Make(s_.state.area, s_.screen, s_.settings);
        planes_ = GrobBitmapsOfGreys(s_.settings.greys);
        exact_ = false;
        failure_.clear();
        dirty_ = true;
    }

    // The converter's own object for the settings and area: what Enter writes.
    void Exact() {
        const std::vector<std::string> arguments =
            ConverterArguments(s_.command, s_.settings, s_.state.area, s_.screen);
        Grob grob;
        int bitmaps = 1;
        std::string error;
        if (ConvertInMemory(arguments, grob, bitmaps, error)) {
            grob_ = std::move(grob);
            planes_ = bitmaps;
            exact_ = true;
            failure_.clear();
        } else {
            failure_ = error;
        }
        settled_ = true;
        dirty_ = true;
    }

    void Fill(int left, int top, int width, int height, Uint32 colour) {
        for (int y = std::max(0, top); y < std::min(layout_.height, top + height); ++y)
            for (int x = std::max(0, left); x < std::min(layout_.width, left + width); ++x)
                canvas_[static_cast<std::size_t>(y) * layout_.width + x] = colour;
    }

    void Outline(const PickRect& r, Uint32 colour) {
        Fill(r.left - 2, r.top - 2, r.width + 4, 2, 0);
        Fill(r.left - 2, r.top + r.height, r.width + 4, 2, 0);
        Fill(r.left - 2, r.top, 2, r.height, 0);
        Fill(r.left + r.width, r.top, 2, r.height, 0);
        Fill(r.left - 1, r.top - 1, r.width + 2, 1, colour);
        Fill(r.left - 1, r.top + r.height, r.width + 2, 1, colour);
        Fill(r.left - 1, r.top, 1, r.height, colour);
        Fill(r.left + r.width, r.top, 1, r.height, colour);
    }

    void Text(int left, int top, const std::string& text, Uint32 colour) {
        for (std::size_t n = 0; n < text.size(); ++n) {
            const auto* glyph = StandardFont8x16[static_cast<unsigned char>(text[n])];
            const int x0 = left + static_cast<int>(n) * 8;
            if (x0 + 8 > layout_.width) break;
            for (int row = 0; row < 16; ++row)
                for (int bit = 0; bit < 8; ++bit)
                    if ((glyph[row] >> (7 - bit)) & 1) Fill(x0 + bit, top + row, 1, 1, colour);
        }
    }

    std::string StatusArea() const {
        const PickRect& a = s_.state.area;
        const FitSize size = FittedSize(a.width, a.height, s_.screen);
        std::string line = "area " + std::to_string(a.left) + "," + std::to_string(a.top) + "," +
                           std::to_string(a.width) + "," + std::to_string(a.height) +
                           (s_.state.free ? " (free)" : "") + "  object " +
                           std::to_string(size.width) + " x " + std::to_string(size.height) + "  ";
        if (!failure_.empty()) return line + "converter: " + failure_;
        return line + (exact_ ? "shown: what Enter writes" : "shown: a likeness while it moves");
    }

    std::string StatusKeys() const {
        const PickerSettings& p = s_.settings;
        const std::string method = p.method.empty() ? "as converted" : p.method;
        std::string line = "M dither: " + method + "  G greys: " + std::to_string(p.greys) +
                           "  I invert: " + (p.invert ? "on" : "off");
        if (s_.choices.levels)
            line += std::string("  A levels: ") + (p.autoLevels ? "auto" : "off");
        line += "  L/D lighter/darker: threshold " + std::to_string(p.threshold);
        if (s_.choices.calculators.size() > 1)
            line += "  C calculator: " +
                    (p.calculator.empty() ? s_.choices.calculators.front() : p.calculator);
        return line + "  Enter write  Esc quit";
    }

    void Draw() {
        dirty_ = false;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        if (surface->w != layout_.width || surface->h != layout_.height) Relayout();
        canvas_.assign(static_cast<std::size_t>(layout_.width) * layout_.height, Background);
        // The picture.
        const int px = static_cast<int>(layout_.view.left), py = static_cast<int>(layout_.view.top);
        for (int y = 0; y < shownHeight_; ++y) {
            if (py + y < 0 || py + y >= layout_.height) continue;
            for (int x = 0; x < shownWidth_; ++x)
                if (px + x >= 0 && px + x < layout_.width)
                    canvas_[static_cast<std::size_t>(py + y) * layout_.width + px + x] =
                        shown_[static_cast<std::size_t>(y) * shownWidth_ + x];
        }
        Outline(PictureToWindow(layout_.view, s_.state.area), s_.state.free ? 0x40E0FF : 0xFFE040);
        // The calculator's screen, as the preview draws it.
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        PreviewRefusal refusal;
        screenHeight_ = 0;
        if (RenderGrobPreview(grob_, planes_, layout_.screenScale, rgb, width, height, refusal)) {
            screenHeight_ = height / layout_.screenScale;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* c = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                    Fill(layout_.screenLeft + x, layout_.screenTop + y, 1, 1,
                         static_cast<Uint32>(c[0]) << 16 | c[1] << 8 | c[2]);
                }
        }
        const int statusTop = layout_.height - StatusHeight + Margin / 2;
        Text(Margin, statusTop, StatusArea(), 0xE0E0E0);
        Text(Margin, statusTop + 16, StatusKeys(), 0xA0C0FF);
        // Onto the window's surface, whatever its pixel format.
        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(canvas_.data(), layout_.width, layout_.height, 32,
                                               layout_.width * 4, SDL_PIXELFORMAT_RGB888);
        if (source != nullptr) {
            SDL_BlitSurface(source, nullptr, surface, nullptr);
            SDL_FreeSurface(source);
        }
        SDL_UpdateWindowSurface(window_);
        if (log_ != nullptr) {
            const double ms = 1000.0 * (SDL_GetPerformanceCounter() - inputAt_) /
                              static_cast<double>(SDL_GetPerformanceFrequency());
            std::fprintf(log_, "shown %s %.3f ms screen %d %d %d %d scale %d\n",
                         exact_ ? "exact" : "likeness", ms, layout_.screenLeft, layout_.screenTop,
                         s_.screen.width * layout_.screenScale, screenHeight_ * layout_.screenScale,
                         layout_.screenScale);
            std::fflush(log_);
        }
    }

    PickerSession& s_;
    QuickLikeness quick_;
    SDL_Window* window_ = nullptr;
    Layout layout_;
    std::vector<Uint32> shown_;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    std::vector<Uint32> canvas_;
    Grob grob_;
    int planes_ = 1;
    bool exact_ = false;
    bool settled_ = true;
    bool dirty_ = true;
    std::string failure_;
    std::FILE* log_ = nullptr;
    Uint64 inputAt_ = 0;    // when the input that the next screen answers came
    int screenHeight_ = 0;  // the screen's rows as drawn
};

}  // namespace

PickerEnd RunPickerWindow(PickerSession& session) {
    // Drawn by us into the window's surface: no GL stack needed.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr &&
        SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set)\n",
                     session.title.c_str());
        return PickerEnd::NoWindow;
    }
    PassOverWindowSystemErrors();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", session.title.c_str(),
                     SDL_GetError());
        return PickerEnd::NoWindow;
    }
    PickerEnd end = PickerEnd::NoWindow;
    {
        Window window(session);
        end = window.Run();
    }
    SDL_Quit();
    return end;
}
