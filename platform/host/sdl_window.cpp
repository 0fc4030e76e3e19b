#include "platform/host/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/codepage.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"

namespace platform::host {

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;  // null: the software path, straight into the window's surface
SDL_Texture* texture = nullptr;
bool shown = false;
uint32_t pixels[GraphicsMemorySize];
int surfaceWidth = -1, surfaceHeight = -1;  // the surface size drawn last, to clear its borders once

// The largest 4:3 rectangle that fits w x h, centred.
SDL_Rect MonitorRect(int w, int h) {
  SDL_Rect r;
  if (w * 3 > h * 4) {
    r.h = h;
    r.w = h * 4 / 3;
  } else {
    r.w = w;
    r.h = w * 3 / 4;
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

// Without a graphics processor: the picture scaled by hand (nearest
// pixel, a repeated row copied whole) into the window's own pixels, which
// costs a fraction of what SDL's general stretching does.
void PresentOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (surface->w != surfaceWidth || surface->h != surfaceHeight) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    surfaceWidth = surface->w;
    surfaceHeight = surface->h;
  }
  SDL_Rect dest = MonitorRect(surface->w, surface->h);
  uint32_t colour[256];  // in the surface's own pixel format
  for (int i = 0; i < 256; ++i) {
    uint32_t rgb = DacEntryRgb(i);
    colour[i] = SDL_MapRGB(surface->format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
  }
  static std::vector<int> column;
  column.resize(size_t(std::max(dest.w, 0)));
  for (int x = 0; x < dest.w; ++x) column[size_t(x)] = x * GraphicsWidth / dest.w;
  auto* base = static_cast<uint8_t*>(surface->pixels);
  int lastSource = -1;
  uint32_t* lastRow = nullptr;
  for (int y = 0; y < dest.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + size_t(dest.y + y) * size_t(surface->pitch)) + dest.x;
    int source = y * GraphicsHeight / dest.h;
    if (source == lastSource) {
      std::memcpy(row, lastRow, size_t(dest.w) * sizeof(uint32_t));
    } else {
      const uint8_t* from = GraphicsMemory + source * GraphicsWidth;
      for (int x = 0; x < dest.w; ++x) row[x] = colour[from[column[size_t(x)]]];
    }
    lastSource = source;
    lastRow = row;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
}

void PresentWithRenderer() {
  uint32_t rgb[256];
  for (int i = 0; i < 256; ++i) rgb[i] = 0xFF000000u | DacEntryRgb(i);
  for (int i = 0; i < GraphicsMemorySize; ++i) pixels[i] = rgb[GraphicsMemory[i]];
  SDL_UpdateTexture(texture, nullptr, pixels, GraphicsWidth * int(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  SDL_Rect dest = MonitorRect(w, h);
  SDL_RenderCopy(renderer, texture, nullptr, &dest);
  SDL_RenderPresent(renderer);
}

void Present() {
  if (!window) return;
  if (BiosVideoMode() != 0x13) {
    if (shown) SDL_HideWindow(window);
    shown = false;
    return;
  }
  if (!shown) {
    SDL_ShowWindow(window);
    shown = true;
    surfaceWidth = surfaceHeight = -1;
  }
  if (renderer) PresentWithRenderer();
  else PresentOnSurface();
}

struct KeyCode {
  SDL_Keycode sym;
  uint8_t ch, scan;
};

// Keys that give no text of their own; the rest arrive as text input.
constexpr KeyCode SpecialKeys[] = {
    {SDLK_RETURN, 13, 0x1C}, {SDLK_KP_ENTER, 13, 0x1C}, {SDLK_ESCAPE, 27, 0x01}, {SDLK_BACKSPACE, 8, 0x0E},
    {SDLK_TAB, 9, 0x0F},     {SDLK_F1, 0, 59},          {SDLK_F2, 0, 60},        {SDLK_F3, 0, 61},
    {SDLK_F4, 0, 62},        {SDLK_F5, 0, 63},          {SDLK_F6, 0, 64},        {SDLK_F7, 0, 65},
    {SDLK_F8, 0, 66},        {SDLK_F9, 0, 67},          {SDLK_F10, 0, 68},       {SDLK_HOME, 0, 71},
    {SDLK_UP, 0, 72},        {SDLK_PAGEUP, 0, 73},      {SDLK_LEFT, 0, 75},      {SDLK_RIGHT, 0, 77},
    {SDLK_END, 0, 79},       {SDLK_DOWN, 0, 80},        {SDLK_PAGEDOWN, 0, 81},  {SDLK_INSERT, 0, 82},
    {SDLK_DELETE, 0, 83},
};

bool TakeEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window counts as a key, so the program ends as after one.
      PushKey(27, 0x01);
      return true;
    case SDL_TEXTINPUT: {
      std::string text = Utf8ToCp437(e.text.text);
      for (char c : text) PushKey(uint8_t(c), 0);
      return !text.empty();
    }
    case SDL_KEYDOWN: {
      SDL_Keycode sym = e.key.keysym.sym;
      for (const KeyCode& k : SpecialKeys) {
        if (k.sym == sym) {
          PushKey(k.ch, k.scan);
          return true;
        }
      }
      if ((e.key.keysym.mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        PushKey(uint8_t(sym - SDLK_a + 1), 0);
        return true;
      }
      return false;
    }
    default: return false;
  }
}

bool PumpInput(int timeoutMs) {
  if (!window) return false;
  bool any = false;
  SDL_Event e;
  if (timeoutMs != 0) {
    if (SDL_WaitEventTimeout(&e, timeoutMs < 0 ? -1 : timeoutMs)) any = TakeEvent(e);
  }
  while (SDL_PollEvent(&e)) any = TakeEvent(e) || any;
  return any;
}

void Shutdown() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  shown = false;
  SDL_Quit();
}

void Suspend() {}
void Resume() {}
void Bell() {}

// clang-format off
const Presenter sdlWindow{.Present = Present, .PumpInput = PumpInput, .Suspend = Suspend, .Resume = Resume,
                          .Bell = Bell, .PlainText = nullptr, .Shutdown = Shutdown};
// clang-format on

// A renderer that draws on the processor: SDL's own software one, or a GL
// one on a software rasteriser (which costs several times more).
bool DrawsInSoftware(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = glGetString ? glGetString(0x1F01) : nullptr;  // GL_RENDERER
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(text, soft)) return true;
  return false;
}

// A renderer on a graphics processor, or none (the software path).
SDL_Renderer* AcceleratedRenderer() {
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (r && !DrawsInSoftware(r)) return r;
  if (r) SDL_DestroyRenderer(r);
  // The window's surface would otherwise reach the screen through that
  // same software GL again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return nullptr;
}

}  // namespace

bool StartSdlWindow() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  // When the display cannot be reached (a stale DISPLAY), SDL falls back to
  // drivers that show nothing (offscreen, dummy) or take the whole console:
  // only a window on the display the variables name will do.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    SDL_Quit();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  window = SDL_CreateWindow("promo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window) renderer = AcceleratedRenderer();
  if (renderer)
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, GraphicsWidth,
                                GraphicsHeight);
  SDL_Surface* surface = window && !renderer ? SDL_GetWindowSurface(window) : nullptr;
  if (!texture && !(surface && surface->format->BytesPerPixel == 4)) {
    Shutdown();
    return false;
  }
  SDL_StartTextInput();
  SetPresenter(&sdlWindow);
  return true;
}

}  // namespace platform::host
