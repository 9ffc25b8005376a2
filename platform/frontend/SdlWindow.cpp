// SdlWindow.cpp — the SDL2 window front end: shows the emulated PC's screen letterboxed in a
// resizable window and turns SDL keyboard, mouse and quit events into the PC's input notifications.
//
// Every wait of the program is a polling loop, so a poll must be cheap when something happens and
// must sleep when nothing does: a poll that finds no events and nothing to show waits a few
// milliseconds on the window system's connection (SDL_WaitEventTimeout off X11), which keeps a
// waiting program near 0% CPU.
#include "platform/frontend/SdlWindow.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/display/FrameScaler.h"
#include "platform/display/Render.h"
#include "platform/frontend/SdlKeyMap.h"
#include "platform/frontend/private/WindowSystemSize.h"
#include "platform/screen/CodePage437.h"

namespace {

constexpr unsigned PollWaitMs = 50;          // longest sleep of one idle poll (events end it)
constexpr unsigned MaxWaitMs = 250;          // longest sleep of one blocking wait for a key
constexpr uint64_t FrameMs = 17;             // at most about 60 presents a second
constexpr uint64_t BlinkHalfPeriodMs = 250;  // cursor on 250 ms, off 250 ms
// An X server resets when its last client leaves and drops a connection set up meanwhile: a
// failed start on a display that is named is tried again, the wait doubling each time.
constexpr int StartAttempts = 7;
constexpr unsigned FirstStartRetryMs = 50;  // 50 ms to 1.6 s: 3.15 s in all

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(const char* windowTitle)
        : title(windowTitle), versionAtOpen(Pc.screenVersion) {
        // For the benchmark: the number of frames presented so far, kept in this file.
        if (const char* path = SDL_getenv("PICGROB_PRESENT_COUNT_FILE"); path != nullptr)
            presentCountFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }

    ~WindowFrontEnd() override {
        if (presentCountFile >= 0) close(presentCountFile);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
    }

    void Poll() override {
        bool eventsFound = HandlePendingEvents();
        Show();
        // Keys or clicks posted before and not taken yet do not count: a loop that leaves them
        // waiting must not spin.
        if (!eventsFound && !breakRequested) {
            WaitForEvent(std::min<uint64_t>(PollWaitMs, MillisecondsUntilShowDue()));
        }
    }

    void WaitForInput() override {
        const bool eventsFound = HandlePendingEvents();
        Show();
        if (eventsFound || breakRequested) return;
        WaitForEvent(std::min<uint64_t>(MaxWaitMs, MillisecondsUntilShowDue()));
    }

    void Sleep(unsigned milliseconds) override {
        uint64_t deadline = SDL_GetTicks64() + milliseconds;
        for (;;) {
            HandlePendingEvents();
            Show();
            uint64_t now = SDL_GetTicks64();
            if (now >= deadline || breakRequested) return;
            WaitForEvent(std::min(deadline - now, MillisecondsUntilShowDue()));
        }
    }

    // Keeps the window showing the program's last text screen until a key, a click or a close.
    void HoldEndScreen(const char* endedTitle) {
        if (openFailed || breakRequested || TextScreenAsUtf8().empty()) return;
        if (window == nullptr && !OpenWindow()) return;
        SDL_SetWindowTitle(window, endedTitle);
        // Keys and clicks made before the end were meant for the program, not for closing.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
        for (;;) {
            Show();
            SDL_Event event;
            if (!NextEvent(event, MillisecondsUntilShowDue())) continue;
            switch (event.type) {
                case SDL_QUIT:
                case SDL_MOUSEBUTTONDOWN:
                    return;
                case SDL_KEYDOWN:
                    if (event.key.repeat != 0) break;  // a key held since before the end
                    if (ClosesEndScreen(event.key.keysym.sym, event.key.keysym.mod)) return;
                    if (MapSdlKey(event.key.keysym.sym, event.key.keysym.mod).action ==
                        WindowKey::Action::ToggleFullScreen)
                        ToggleFullScreen();
                    break;
                case SDL_WINDOWEVENT:
                    Handle(event);
                    break;
                default:
                    break;
            }
        }
    }

    unsigned long presents = 0;
    void* connection = nullptr;  // the window system's, for FinishWindowSystem
    int presentCountFile = -1;   // PICGROB_PRESENT_COUNT_FILE, for the benchmark

private:
    // The next event, waiting for it up to the time given (at least 1 ms); false when none came.
    // On X11 the wait is on the window's connection itself: SDL's own wait makes each event that
    // arrives meanwhile send the window a wake-up message through a second connection, which a
    // busy server can take after the window is destroyed at the end; Xlib then reports that
    // BadWindow as SDL closes that connection and ends the process with code 1.
    bool NextEvent(SDL_Event& event, uint64_t milliseconds) {
        const int wait = static_cast<int>(std::max<uint64_t>(milliseconds, 1));
        if (connection == nullptr) return SDL_WaitEventTimeout(&event, wait) != 0;
        if (SDL_PollEvent(&event)) return true;
        WaitForWindowSystem(connection, wait);
        return SDL_PollEvent(&event) != 0;
    }

    // Sleeps until an event arrives or the time is up; handles what arrived.
    void WaitForEvent(uint64_t milliseconds) {
        SDL_Event event;
        if (NextEvent(event, milliseconds)) {
            Handle(event);
            HandlePendingEvents();
            Show();
        }
    }

    bool HandlePendingEvents() {
        bool found = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            Handle(event);
            found = true;
        }
        return found;
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                breakRequested = true;
                RequestBreak();
                break;
            case SDL_TEXTINPUT: {
                std::string_view text(event.text.text);
                std::size_t position = 0;
                char32_t unicode = 0;
                while (DecodeUtf8(text, position, unicode)) {
                    uint8_t code = 0;
                    if (UnicodeToCp437(unicode, code) && code != 0) KeyboardAddKey(code, 0);
                }
                break;
            }
            case SDL_KEYDOWN:
                HandleKey(event.key.keysym);
                break;
            case SDL_MOUSEMOTION:
                MapPointer(event.motion.x, event.motion.y);
                MouseMoved(pointerColumn, pointerRow);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                uint16_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                               : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                         : 0;
                if (bit == 0) break;
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    buttons = static_cast<uint16_t>(buttons | bit);
                } else {
                    buttons = static_cast<uint16_t>(buttons & ~bit);
                }
                MapPointer(event.button.x, event.button.y);
                MouseButtonsChanged(buttons, pointerColumn, pointerRow);
                break;
            }
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_RESIZED) {
                    ReadWindowSize();
                    presentForced = true;
                }
                break;
            default:
                break;
        }
    }

    void HandleKey(const SDL_Keysym& key) {
        const WindowKey meaning = MapSdlKey(key.sym, key.mod);
        switch (meaning.action) {
            case WindowKey::Action::Key:
                KeyboardAddKey(meaning.character, meaning.scanCode);
                break;
            case WindowKey::Action::Break:
                breakRequested = true;
                RequestBreak();
                break;
            case WindowKey::Action::ToggleFullScreen:
                ToggleFullScreen();
                break;
            case WindowKey::Action::None:
                break;
        }
    }

    void ToggleFullScreen() {
        if (window == nullptr) return;
        fullScreen = !fullScreen;
        if (fullScreen) {
            WindowSystemPosition(window, windowedPlace.x, windowedPlace.y);
            SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(window, 0);
            // Where no window manager granted full screen, SDL keeps the screen's size as the
            // window's: asking for the old size and place again puts SDL and the window in step.
            SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
            SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
        }
        ReadWindowSize();
        presentForced = true;
    }

    // The window's real size, which SDL's own figure can miss: read after each size or mode
    // change, so the letterbox and the pointer mapping follow what the window system granted.
    void ReadWindowSize() {
        if (window != nullptr) WindowSystemSize(window, windowWidth, windowHeight);
    }

    // The size in pixels of what the window shows: the renderer's output, or the window's real
    // size within the surface SDL gives to draw on.
    void OutputSize(int& width, int& height) const {
        width = 0;
        height = 0;
        if (renderer != nullptr) {
            SDL_GetRendererOutputSize(renderer, &width, &height);
        } else if (window != nullptr) {
            width = windowWidth;
            height = windowHeight;
            if (const SDL_Surface* surface = SDL_GetWindowSurface(window)) {
                width = std::min(width, surface->w);
                height = std::min(height, surface->h);
            }
        }
    }

    // The 4:3 area of the output in which the screen is shown, centred, black bars around it.
    SDL_Rect ShownArea() const {
        int outputWidth = 0, outputHeight = 0;
        OutputSize(outputWidth, outputHeight);
        const ScreenRect area = LetterboxArea(outputWidth, outputHeight);
        return {area.left, area.top, area.right - area.left, area.bottom - area.top};
    }

    // Window coordinates to the mouse driver's 640x480 (past the shown area, past its edges: the
    // driver clamps).
    void MapPointer(int windowX, int windowY) {
        if (window != nullptr) {
            // Event coordinates are in SDL's points; a high-density display has more pixels.
            int pointWidth = 1, pointHeight = 1, pixelWidth = 1, pixelHeight = 1;
            SDL_GetWindowSize(window, &pointWidth, &pointHeight);
            if (renderer != nullptr) {
                SDL_GetRendererOutputSize(renderer, &pixelWidth, &pixelHeight);
            } else {
                SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
            }
            SDL_Rect area = ShownArea();
            if (pointWidth > 0 && pointHeight > 0 && area.w > 0 && area.h > 0) {
                const long x = static_cast<long>(windowX) * pixelWidth / pointWidth - area.x;
                const long y = static_cast<long>(windowY) * pixelHeight / pointHeight - area.y;
                pointerColumn = static_cast<int>(
                    std::clamp<long>(x * ScreenWidth / area.w, -ScreenWidth, 2 * ScreenWidth));
                pointerRow = static_cast<int>(
                    std::clamp<long>(y * ScreenHeight / area.h, -ScreenHeight, 2 * ScreenHeight));
            }
        }
    }

    bool CursorBlinks() const { return !Pc.vga.graphicsOn && (Pc.text.cursorStart & 0x20) == 0; }

    bool BlinkPhase() const {
        return !CursorBlinks() || (SDL_GetTicks64() / BlinkHalfPeriodMs) % 2 == 0;
    }

    bool ShowWanted() const {
        if (openFailed) return false;
        if (window == nullptr) return Pc.screenVersion != versionAtOpen;
        return presentForced || Pc.screenVersion != presentedVersion ||
               BlinkPhase() != presentedBlink;
    }

    // How long a wait may last before something must be shown.
    uint64_t MillisecondsUntilShowDue() const {
        uint64_t now = SDL_GetTicks64();
        if (ShowWanted()) return lastPresentMs + FrameMs > now ? lastPresentMs + FrameMs - now : 0;
        if (window != nullptr && CursorBlinks()) {
            return BlinkHalfPeriodMs - now % BlinkHalfPeriodMs;
        }
        return MaxWaitMs;
    }

    // Opens the window at the first change of the screen and presents when a frame is due.
    // A window that cannot be opened ends the program (it would wait unseen for ever).
    void Show() {
        if (!ShowWanted()) return;
        if (window == nullptr && !OpenWindow()) throw ProgramExit{NoWindowExitCode, {}};
        uint64_t now = SDL_GetTicks64();
        if (presents > 0 && now < lastPresentMs + FrameMs) return;
        Present();
        lastPresentMs = now;
    }

    bool OpenWindow() {
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            while (ScreenWidth * (scale + 1) <= usable.w * 9 / 10 &&
                   ScreenHeight * (scale + 1) <= usable.h * 9 / 10) {
                ++scale;
            }
        }
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  ScreenWidth * scale, ScreenHeight * scale, SDL_WINDOW_RESIZABLE);
        // The window's own surface where it has one in 8-bit channels; else SDL's renderer.
        if (window != nullptr && !SurfaceUsable(SDL_GetWindowSurface(window))) {
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
            renderer = SDL_CreateRenderer(window, -1, 0);
            if (renderer != nullptr) {
                texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24,
                                            SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight);
            }
            if (texture == nullptr) {
                std::fprintf(stderr, "%s: cannot open a window: %s\n", title.c_str(),
                             SDL_GetError());
                openFailed = true;
                return false;
            }
        }
        if (window == nullptr) {
            std::fprintf(stderr, "%s: cannot open a window: %s\n", title.c_str(), SDL_GetError());
            openFailed = true;
            return false;
        }
        connection = WindowSystemConnection(window);
        SDL_ShowCursor(SDL_DISABLE);
        ReadWindowSize();
        presentForced = true;
        return true;
    }

    // A surface the scaler can write: 32-bit pixels of 8-bit red, green and blue.
    static bool SurfaceUsable(const SDL_Surface* surface) {
        if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
        const SDL_PixelFormat& format = *surface->format;
        return format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0;
    }

    static PixelTarget TargetOf(SDL_Surface* surface) {
        PixelTarget target;
        target.pixels = static_cast<uint32_t*>(surface->pixels);
        target.width = surface->w;
        target.height = surface->h;
        target.pitch = surface->pitch;
        target.layout.redShift = surface->format->Rshift;
        target.layout.greenShift = surface->format->Gshift;
        target.layout.blueShift = surface->format->Bshift;
        target.layout.fixedBits = surface->format->Amask;
        return target;
    }

    // Brings the kept frame up to date (only what changed) and shows it.
    void Present() {
        const bool blink = BlinkPhase();
        const DirtyRegion changed = frame.Update(blink);
        if (renderer != nullptr) {
            PresentThroughRenderer(changed);
        } else {
            PresentThroughSurface(changed);
        }
        ++presents;
        if (presentCountFile >= 0) {
            char count[24];
            const int length = std::snprintf(count, sizeof count, "%20lu\n", presents);
            if (pwrite(presentCountFile, count, static_cast<std::size_t>(length), 0) != length) {
                close(presentCountFile);
                presentCountFile = -1;
            }
        }
        presentedVersion = Pc.screenVersion;
        presentedBlink = blink;
        presentForced = false;
    }

    // Only the changed rectangles are scaled and sent; a new surface (after a resize or a change
    // of full screen), an expose or a change of screen height redraws the whole window once.
    void PresentThroughSurface(const DirtyRegion& changed) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!SurfaceUsable(surface)) return;  // the next resize brings a new one
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        const PixelTarget target = TargetOf(surface);
        int width = 0, height = 0;
        OutputSize(width, height);
        const ScreenRect area = LetterboxArea(width, height);
        const bool whole = presentForced || surface != shownSurface || width != shownWidth ||
                           height != shownHeight || frame.Height() != shownFrameHeight;
        if (whole) {
            FillLetterboxBars(area, target);
            ScaleFrameRect(frame.Pixels(), frame.Height(), {0, 0, ScreenWidth, frame.Height()},
                           area, target);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            SDL_UpdateWindowSurface(window);
        } else {
            SDL_Rect sent[DirtyRegion::MaxRects + 1];
            int count = 0;
            for (int i = 0; i < changed.count; ++i) {
                const ScreenRect written =
                    ScaleFrameRect(frame.Pixels(), frame.Height(), changed.rects[i], area, target);
                if (written.left < written.right && written.top < written.bottom) {
                    sent[count++] = {written.left, written.top, written.right - written.left,
                                     written.bottom - written.top};
                }
            }
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            if (count > 0) SDL_UpdateWindowSurfaceRects(window, sent, count);
        }
        shownSurface = surface;
        shownWidth = width;
        shownHeight = height;
        shownFrameHeight = frame.Height();
    }

    // Where the window has no surface: the changed lines go to a texture the renderer scales.
    void PresentThroughRenderer(const DirtyRegion& changed) {
        for (int i = 0; i < changed.count; ++i) {
            const ScreenRect& r = changed.rects[i];
            const SDL_Rect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
            SDL_UpdateTexture(texture, &rect,
                              frame.Pixels() + (static_cast<std::size_t>(r.top) * ScreenWidth +
                                                static_cast<std::size_t>(r.left)) *
                                                   3,
                              ScreenWidth * 3);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect source{0, 0, ScreenWidth, frame.Height()};
        const SDL_Rect area = ShownArea();
        SDL_RenderCopy(renderer, texture, &source, &area);
        SDL_RenderPresent(renderer);
    }

    std::string title;
    uint64_t versionAtOpen;  // the screen as it was when the front end started
    KeptFrame frame;         // what the window shows, unscaled
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // only where the window has no usable surface
    SDL_Texture* texture = nullptr;
    const SDL_Surface* shownSurface = nullptr;  // the surface, size and height last presented
    int shownWidth = 0;
    int shownHeight = 0;
    int shownFrameHeight = 0;
    bool openFailed = false;
    bool breakRequested = false;  // Ctrl+C, Ctrl+Break or a close asked the program to end
    bool fullScreen = false;
    SDL_Rect windowedPlace{};  // where the window was before full screen, and its size
    int windowWidth = 0;       // the window's real size in pixels (ReadWindowSize)
    int windowHeight = 0;
    bool presentForced = false;  // the window was exposed or resized: redraw all of it
    uint64_t presentedVersion = 0;
    bool presentedBlink = true;
    uint64_t lastPresentMs = 0;
    uint16_t buttons = 0;     // the host's buttons now: bit 0 left, bit 1 right
    int pointerColumn = 320;  // where the pointer was last, in 640x480 (unclamped)
    int pointerRow = 240;
};

// Starts SDL video on the window system the environment names, trying a named display again
// while it refuses; false after saying why on standard error.
bool StartVideo(const char* title) {
    const char* display = SDL_getenv("DISPLAY");
    const bool waylandNamed = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
    const bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (display == nullptr && !waylandNamed && !driverNamed) {
        std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set)\n", title);
        return false;
    }
    // With only an X display named, X11 alone: no fallback to a driver that shows nothing.
    if (!waylandNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    std::string why;
    unsigned retryMs = FirstStartRetryMs;
    for (int attempt = 1;; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            // Without a display SDL falls back to drivers that show nothing and give no input:
            // the program would wait unseen for ever. Those are taken only when asked for by name.
            const char* driver = SDL_GetCurrentVideoDriver();
            const std::string name = driver != nullptr ? driver : "";
            if ((name != "offscreen" && name != "dummy") || driverNamed) return true;
            SDL_Quit();
            why = "no window system answered";
        } else {
            why = SDL_GetError();
        }
        if (attempt == StartAttempts) break;
        SDL_Delay(retryMs);
        retryMs *= 2;
    }
    std::fprintf(stderr,
                 "%s: cannot open a window on the display %s: %s (tried %d times in %.2f s)\n",
                 title, display != nullptr ? display : "named by WAYLAND_DISPLAY", why.c_str(),
                 StartAttempts, FirstStartRetryMs * ((1u << (StartAttempts - 1)) - 1) / 1000.0);
    return false;
}

}  // namespace

FrontEnd* OpenWindowFrontEnd(const char* title) {
    // The window's surface is sent to X11 as it is, not through a GL texture: no GL stack to load
    // and only the changed rectangles to send.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!StartVideo(title)) return nullptr;
    // SDL's own handlers, set at its start, end the process with code 1 and Xlib's words on the
    // first X11 error or a lost connection.
    PassOverWindowSystemErrors();
    SayWhenWindowSystemLost(title);
    PointingDevicePresent(true);
    return new WindowFrontEnd(title);
}

void CloseWindowFrontEnd(FrontEnd* frontEnd) {
    auto* window = dynamic_cast<WindowFrontEnd*>(frontEnd);
    void* connection = window != nullptr ? window->connection : nullptr;
    delete frontEnd;
    FinishWindowSystem(connection);
    SDL_Quit();
}

unsigned long WindowPresentCount(const FrontEnd* frontEnd) {
    const auto* window = dynamic_cast<const WindowFrontEnd*>(frontEnd);
    return window != nullptr ? window->presents : 0;
}

void HoldEndScreen(FrontEnd* frontEnd, const char* endedTitle) {
    auto* window = dynamic_cast<WindowFrontEnd*>(frontEnd);
    if (window != nullptr) window->HoldEndScreen(endedTitle);
}
