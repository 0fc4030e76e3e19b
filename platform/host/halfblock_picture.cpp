#include "platform/host/halfblock_picture.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/hardware/vga.h"
#include "platform/host/terminal_colours.h"

namespace platform::host {

HalfblockLayout LayoutFor(int cols, int rows, int cellWidth, int cellHeight) {
  HalfblockLayout l;
  if (cols < 1 || rows < 1) return l;
  l.cols = cols;
  l.rows = rows;
  // The shape of one half cell; without pixel sizes a cell is taken to be
  // twice as high as wide, which makes half cells square.
  double halfWidth = 1, halfHeight = 1;
  if (cellWidth > 0 && cellHeight > 0) {
    halfWidth = cellWidth;
    halfHeight = cellHeight / 2.0;
  }
  int maxHeight = rows * 2;
  l.width = cols;
  l.height = int(std::lround(l.width * halfWidth * 3 / (4 * halfHeight)));
  if (l.height > maxHeight) {
    l.height = maxHeight;
    l.width = std::min(cols, int(std::lround(l.height * halfHeight * 4 / (3 * halfWidth))));
  }
  l.width = std::max(1, l.width);
  l.height = std::max(1, l.height);
  l.left = (cols - l.width) / 2;
  l.top = (rows - (l.height + 1) / 2) / 2;
  return l;
}

namespace {

// Source span [first, last) of target cell i of n over a source of size.
void Span(int i, int n, int size, int& first, int& last) {
  first = i * size / n;
  last = std::max(first + 1, (i + 1) * size / n);
}

// Each cell the brighter of itself and c, component by component; byte by
// byte, so that the compiler can do many at once.
void BrightenCells(uint32_t* cells, int count, uint32_t c) {
  uint8_t with[4];
  std::memcpy(with, &c, sizeof with);
  auto* bytes = reinterpret_cast<uint8_t*>(cells);
  for (int i = 0; i < 4 * count; i += 4)
    for (int k = 0; k < 4; ++k) bytes[i + k] = std::max(bytes[i + k], with[k]);
}

// The end of the run of pixels equal to row[x], eight at a time.
int RunEnd(const uint8_t* row, int x) {
  const uint8_t v = row[x];
  int end = x + 1;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t same = 0x0101010101010101ull * v;
    for (; end + 8 <= GraphicsWidth; end += 8) {
      uint64_t word;
      std::memcpy(&word, row + end, sizeof word);
      if (uint64_t differ = word ^ same) return end + std::countr_zero(differ) / 8;
    }
  }
  while (end < GraphicsWidth && row[end] == v) ++end;
  return end;
}

}  // namespace

// A run of equal pixels is brightened into the cells it covers once, not
// pixel by pixel, and a black one not at all: the pictures are mostly rows
// of one colour, most of them black.
void ScalePicture(const uint8_t* pixels, const uint32_t* palette, const HalfblockLayout& layout,
                  std::vector<uint32_t>& rgb) {
  const int w = layout.width, h = layout.height;
  rgb.assign(size_t(w) * size_t(h), 0);
  if (w < 1 || h < 1) return;
  // The cells that cover each source column: one when the picture is made
  // smaller, several side by side when it is made larger.
  int firstCell[GraphicsWidth], lastCell[GraphicsWidth];
  for (int tx = w - 1; tx >= 0; --tx) {
    int x0, x1;
    Span(tx, w, GraphicsWidth, x0, x1);
    for (int x = x0; x < x1; ++x) firstCell[x] = tx;
  }
  for (int tx = 0; tx < w; ++tx) {
    int x0, x1;
    Span(tx, w, GraphicsWidth, x0, x1);
    for (int x = x0; x < x1; ++x) lastCell[x] = tx;
  }
  for (int ty = 0; ty < h; ++ty) {
    int y0, y1;
    Span(ty, h, GraphicsHeight, y0, y1);
    uint32_t* out = &rgb[size_t(ty) * size_t(w)];
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = &pixels[y * GraphicsWidth];
      for (int x = 0; x < GraphicsWidth;) {
        const int end = RunEnd(row, x);
        const uint32_t c = palette[row[x]];
        if (c != 0) BrightenCells(out + firstCell[x], lastCell[end - 1] + 1 - firstCell[x], c);
        x = end;
      }
    }
  }
}

namespace {

constexpr uint32_t Lit = 0xFFFFFF, Dark = 0;  // the half cells of the picture without colours

// Each palette entry as what it adds to a half cell without colours.
constexpr uint32_t GreyLight = 0x0000FF, ColourLight = 0x00FF00;

uint32_t ColourlessEntry(uint32_t rgb) {
  int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  int high = std::max({r, g, b}), low = std::min({r, g, b});
  if (high < 128) return 0;  // too dark to light a half cell
  return high - low <= high / 4 ? GreyLight : ColourLight;
}

}  // namespace

void ScaleColourlessPicture(const uint8_t* pixels, const uint32_t* palette, const HalfblockLayout& layout,
                            std::vector<uint32_t>& lit) {
  uint32_t kinds[256];
  for (int i = 0; i < 256; ++i) kinds[i] = ColourlessEntry(palette[i]);
  // The brightest of each component over a half cell: which kinds of light it holds.
  ScalePicture(pixels, kinds, layout, lit);
  for (uint32_t& c : lit) c = ((c & GreyLight) != 0) != ((c & ColourLight) != 0) ? Lit : Dark;
}

namespace {

void AppendNumber(std::string& out, int n) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

constexpr uint32_t Unknown = 0xFFFFFFFFu;  // no colour is this

// The xterm palette: a 6 x 6 x 6 cube from 16 on, 24 greys from 232 on.
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Square(int x) { return x * x; }
int Distance(uint32_t a, uint32_t b) {
  return Square(int(a >> 16) - int(b >> 16)) + Square(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
         Square(int(a & 0xFF) - int(b & 0xFF));
}

int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(CubeLevels[i] - v) < std::abs(CubeLevels[best] - v)) best = i;
  return best;
}

}  // namespace

PictureColours ChoosePictureColours(const char* colorterm, bool rgbFlag, int colours) {
  std::string_view said = colorterm ? colorterm : "";
  if (rgbFlag) return PictureColours::Direct;
  // A description without colours is believed over what the environment says.
  if (colours < 8) return PictureColours::None;
  if (said == "truecolor" || said == "24bit") return PictureColours::Direct;
  if (colours >= 256) return PictureColours::Cube256;
  return PictureColours::Sixteen;
}

int PaletteIndex(uint32_t rgb, PictureColours colours) {
  switch (colours) {
    case PictureColours::Direct:
    case PictureColours::None: return -1;
    case PictureColours::Cube256: {
      int r = NearestLevel(int(rgb >> 16)), g = NearestLevel(int((rgb >> 8) & 0xFF)), b = NearestLevel(int(rgb & 0xFF));
      uint32_t cube = uint32_t(CubeLevels[r] << 16 | CubeLevels[g] << 8 | CubeLevels[b]);
      int mean = (int(rgb >> 16) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF)) / 3;
      int grey = std::clamp((mean - 3) / 10, 0, 23);
      uint32_t greyRgb = uint32_t(8 + 10 * grey) * 0x010101u;
      if (Distance(rgb, greyRgb) < Distance(rgb, cube)) return 232 + grey;
      return 16 + 36 * r + 6 * g + b;
    }
    case PictureColours::Sixteen: {
      int best = 0;
      for (int pc = 1; pc < 16; ++pc)
        if (Distance(rgb, VgaRgb(pc)) < Distance(rgb, VgaRgb(best))) best = pc;
      return AnsiColour(best);
    }
  }
  return -1;
}

namespace {

// The palette entries of the colours one picture uses: it has few, and
// each is looked for again and again along its rows.
class IndexCache {
  // clang-format off
 public:
  explicit IndexCache(PictureColours colours) : colours_(colours) { std::fill(std::begin(rgb_), std::end(rgb_), Unknown); }
  int Of(uint32_t c) {
    std::size_t slot = (c * 0x9E3779B1u) >> 26;
    // clang-format on
    if (rgb_[slot] != c) {
      rgb_[slot] = c;
      index_[slot] = PaletteIndex(c, colours_);
    }
    return index_[slot];
  }

 private:
  PictureColours colours_;
  uint32_t rgb_[64];
  int index_[64] = {};
};

void AppendColour(std::string& out, const char* which, uint32_t c, PictureColours colours, IndexCache& cache) {
  if (colours == PictureColours::None) return;
  int index = cache.Of(c);
  if (colours == PictureColours::Sixteen) {
    // 30..37 and 90..97 for the foreground, 40..47 and 100..107 behind.
    bool foreground = which[0] == '3';
    out += "\x1b[";
    AppendNumber(out, (index < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100)) + (index & 7));
    out += 'm';
    return;
  }
  if (index >= 0) {
    out += "\x1b[";
    out += which;
    out += ";5;";
    AppendNumber(out, index);
    out += 'm';
    return;
  }
  out += "\x1b[";
  out += which;
  out += ";2;";
  AppendNumber(out, int(c >> 16));
  out += ';';
  AppendNumber(out, int((c >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, int(c & 0xFF));
  out += 'm';
}

// The cell glyphs: the two halves in one colour or two.
constexpr std::string_view Blank = " ", UpperHalf = "\xe2\x96\x80", LowerHalf = "\xe2\x96\x84",
                           FullBlock = "\xe2\x96\x88";

// The colours the terminal writes with.
struct Pen {
  uint32_t fg = Unknown, bg = Unknown;
};

// A glyph and the colours it needs (Unknown: whichever is set).
struct CellLook {
  std::string_view glyph;
  uint32_t fg = Unknown, bg = Unknown;
};

// Upper over lower with the fewest colour changes from the pen: the half
// block either way up, one colour as a blank on the background or as a
// full block in the foreground.
CellLook LookOf(uint32_t upper, uint32_t lower, const Pen& pen) {
  if (upper == lower) {
    if (pen.bg != upper && pen.fg == upper) return {FullBlock, upper, Unknown};
    return {Blank, Unknown, upper};
  }
  int upright = (pen.fg != upper) + (pen.bg != lower);
  int turned = (pen.fg != lower) + (pen.bg != upper);
  if (turned < upright) return {LowerHalf, lower, upper};
  return {UpperHalf, upper, lower};
}

// The cursor to a cell; along its row it moves forward, which is shorter.
void MoveTo(std::string& out, int row, int col, int& cursorRow, int& cursorCol) {
  if (row == cursorRow && col == cursorCol) return;
  out += "\x1b[";
  if (row == cursorRow && col > cursorCol) {
    if (col - cursorCol > 1) AppendNumber(out, col - cursorCol);
    out += 'C';
  } else {
    AppendNumber(out, row + 1);
    out += ';';
    AppendNumber(out, col + 1);
    out += 'H';
  }
  cursorRow = row;
  cursorCol = col;
}

size_t Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

}  // namespace

std::string DrawCells(const HalfblockLayout& layout, const std::vector<uint32_t>& before,
                      const std::vector<uint32_t>& after, PictureColours colours, bool repeat) {
  std::string out;
  DrawCells(out, layout, before, after, colours, repeat);
  return out;
}

void DrawCells(std::string& out, const HalfblockLayout& layout, const std::vector<uint32_t>& before,
               const std::vector<uint32_t>& after, PictureColours colours, bool repeat) {
  const int w = layout.width, h = layout.height;
  if (after.size() != size_t(w) * size_t(h)) return;
  const bool all = before.size() != after.size();
  const bool colourless = colours == PictureColours::None;
  IndexCache cache(colours);
  if (all) {  // black around the picture
    out += "\x1b[0m";
    AppendColour(out, "48", 0, colours, cache);
    out += "\x1b[2J";
  }
  // Below an odd last row the lower halves are black.
  const std::vector<uint32_t> black(h % 2 ? size_t(w) : 0, 0);
  auto halves = [&](const std::vector<uint32_t>& v, int y) { return y < h ? &v[size_t(y) * size_t(w)] : black.data(); };
  // Without colours the pen is the terminal's own: light on dark.
  Pen pen = colourless ? Pen{Lit, Dark} : Pen{};
  int cursorRow = -1, cursorCol = -1;
  for (int cy = 0; cy < (h + 1) / 2; ++cy) {
    const int row = layout.top + cy;
    const uint32_t *up = halves(after, 2 * cy), *down = halves(after, 2 * cy + 1);
    const uint32_t *wasUp = all ? up : halves(before, 2 * cy), *wasDown = all ? down : halves(before, 2 * cy + 1);
    auto changed = [=](int cx) { return all || up[cx] != wasUp[cx] || down[cx] != wasDown[cx]; };
    for (int cx = 0; cx < w; ++cx) {
      // Most of a row stays as it was: eight cells at a time.
      while (!all && cx + 8 <= w && std::memcmp(up + cx, wasUp + cx, 32) == 0 &&
             std::memcmp(down + cx, wasDown + cx, 32) == 0)
        cx += 8;
      if (cx >= w) break;
      if (!changed(cx)) continue;
      const uint32_t upper = up[cx], lower = down[cx];
      // A run of one colour further along the row, up to the last cell of
      // it that changed, is a blank and REP where that is shorter. Only a
      // blank: REP is defined for a character of one byte, and tmux
      // repeats no other.
      int copies = 0;
      if (repeat && upper == lower && (!colourless || upper == Dark)) {
        int last = cx;
        for (int x = cx + 1; x < w && up[x] == upper && down[x] == upper; ++x)
          if (changed(x)) last = x;
        if (3 + Digits(last - cx) < size_t(last - cx)) copies = last - cx;
      }
      MoveTo(out, row, layout.left + cx, cursorRow, cursorCol);
      CellLook look = copies ? CellLook{Blank, Unknown, upper} : LookOf(upper, lower, pen);
      if (look.fg != Unknown && look.fg != pen.fg) AppendColour(out, "38", pen.fg = look.fg, colours, cache);
      if (look.bg != Unknown && look.bg != pen.bg) AppendColour(out, "48", pen.bg = look.bg, colours, cache);
      out += look.glyph;
      ++cursorCol;
      if (copies == 0) continue;
      out += "\x1b[";
      AppendNumber(out, copies);
      out += 'b';
      cursorCol += copies;
      cx += copies;
    }
  }
}

}  // namespace platform::host
