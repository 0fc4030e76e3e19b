/*
 * Runs over an event file's TOML text byte by byte and stops at the first thing past a limit:
 * nesting, key length, key parts, table size or number of events. Bad syntax is left to the
 * parser. ScanByte moves between the states, ScanPlain handles what stands outside strings and
 * comments, and EndHeader notes in s.pieces where each [[event]] begins. s.pieces must hold an
 * entry before the first byte, since ScanByte reads its last one at once.
 */
#include <string>

#include "editor/text_form.h"

namespace editor {

namespace {

// OpenBasic and OpenLiteral mean one or two quotes read, while it is still undecided whether a
// short, an empty or a triple-quoted string begins.
enum ScanState : uint8_t { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral, OpenBasic, OpenLiteral };

void ScanMistake(EventTextScan& s, int line, int column, std::string what) {
  s.mistake = TextFormMistake{line, column, std::move(what)};
}

// The key's first byte counts here, hence the 1s. The position is kept because a key past its
// limits is reported where it starts.
void StartKey(EventTextScan& s) {
  s.inKey = true;
  s.keyBytes = 1;
  s.keyParts = 1;
  s.keyLine = s.line;
  s.keyColumn = s.column;
}

// Only the outermost bracket's position is kept; it belongs to nesting.front(), the one
// TableTooLong names.
void Nest(EventTextScan& s, char c) {
  if (s.nesting.size() >= MaxTextNesting)
    return ScanMistake(s, s.line, s.column,
                       "arrays and tables nest more than " + std::to_string(MaxTextNesting) +
                           " deep here; an event needs three at most");
  if (s.nesting.empty()) s.openLine = s.line, s.openColumn = s.column;
  s.nesting.push_back(c);
}

// A closing bracket that does not match the innermost open one changes nothing.
void Unnest(EventTextScan& s, char c) {
  if (!s.nesting.empty() && s.nesting.back() == c) s.nesting.pop_back();
}

bool IsEventKey(std::string_view key) {
  // A key of blanks only gives npos, which substr would answer with an exception.
  std::size_t from = key.find_first_not_of(" \t"), to = key.find_last_not_of(" \t");
  key = from == std::string_view::npos ? std::string_view() : key.substr(from, to - from + 1);
  return key == "event" || key == "\"event\"" || key == "'event'";
}

// A header line ends: [[event]] starts a table of its own.
void EndHeader(EventTextScan& s) {
  // header is 1 after [ and 2 after [[. This runs at the first ]; the second finds header 0 and
  // nothing nested, and so has no effect.
  if (s.header == 2 && IsEventKey(s.headerKey)) {
    if (++s.events > MaxTextEvents)
      return ScanMistake(s, s.line, 1,
                         "more than " + std::to_string(MaxTextEvents) +
                             " events: their records would pass the 4 GiB (2^32 - 1 bytes) a DOS file holds");
    // Without keepPieces the last entry is overwritten, so the list does not grow; the size check
    // needs just the current begin.
    if (s.keepPieces) s.pieces.push_back({s.lineBegin, s.line});
    else s.pieces.back() = {s.lineBegin, s.line};
  }
  s.header = 0;
  s.inKey = false;
  s.keyMode = false;  // the rest of the line: a comment at most
}

// One byte outside strings and comments.
void ScanPlain(EventTextScan& s, char c) {
  if (c == '\n') {
    // Within open brackets a value may run over several lines, so a newline there starts no new
    // key.
    if (s.nesting.empty()) {
      s.keyMode = true;
      s.lineStart = true;
      s.header = 0;
    }
    s.inKey = false;
    return;
  }
  if (c == ' ' || c == '\t' || c == '\r') return;
  if (c == '#') {
    s.in = Comment;
    s.inKey = false;
    return;
  }
  // A byte order mark before the first line is no key.
  if (s.at < 3 && uint8_t(c) == uint8_t("\xEF\xBB\xBF"[s.at])) return;
  // Only a [ that is the first non-blank byte of a line outside brackets opens a header; the one
  // in "text = [" opens an array.
  const bool lineStart = s.lineStart;
  s.lineStart = false;
  if (s.header) {
    if (s.headerOpen) {
      s.headerOpen = false;
      if (c == '[') {
        s.header = 2;
        s.headerKey.clear();
        return;
      }
    }
    if (c == ']') return EndHeader(s);
  } else if (lineStart && s.nesting.empty() && c == '[') {
    s.header = 1;
    s.headerOpen = true;
    s.headerKey.clear();
    s.inKey = false;
    return;
  }
  // Key mode is on from the line's start, a { or a comma in an inline table up to the =. In "a = {
  // b = 1, c = 2 }" it is on for a, b and c and off for the values.
  if (s.header || s.keyMode) {
    if (!s.header && c == '=') {
      s.keyMode = false;
      s.inKey = false;
      return;
    }
    if (!s.header && c == '}') {  // {} or a comma before the brace
      Unnest(s, '{');
      s.keyMode = false;
      s.inKey = false;
      return;
    }
    if (!s.inKey) StartKey(s);
    // Dots inside quotes do not get here, as the string states take them. a.b.c makes keyParts 3.
    if (c == '.' && ++s.keyParts > MaxTextKeyParts)
      return ScanMistake(s, s.keyLine, s.keyColumn,
                         "a key of more than " + std::to_string(MaxTextKeyParts) +
                             " dotted parts; the keys of an event have two at most");
    if (c == '"') s.in = OpenBasic, s.quotes = 1;
    if (c == '\'') s.in = OpenLiteral, s.quotes = 1;
    return;
  }
  switch (c) {
    case '[': return Nest(s, '[');
    case '{':
      Nest(s, '{');
      s.keyMode = true;
      s.inKey = false;
      return;
    case ']': return Unnest(s, '[');
    case '}': return Unnest(s, '{');
    case ',':
      if (!s.nesting.empty() && s.nesting.back() == '{') s.keyMode = true, s.inKey = false;
      return;
    case '"': s.in = OpenBasic, s.quotes = 1; return;
    case '\'': s.in = OpenLiteral, s.quotes = 1; return;
    default: return;
  }
}

// A table runs on too long, most often for something opened and never
// closed, which swallows the tables behind it: that is named first.
void TableTooLong(EventTextScan& s) {
  const std::string within = " does not end within " + std::to_string(MaxTextTableBytes / 1024) + " KiB";
  if (s.in == MultiBasic || s.in == MultiLiteral)
    return ScanMistake(s, s.stringLine, s.stringColumn,
                       std::string("the string opened here with ") + (s.in == MultiBasic ? "\"\"\"" : "'''") + within);
  if (!s.nesting.empty())
    return ScanMistake(s, s.openLine, s.openColumn,
                       std::string(s.nesting.front() == '[' ? "the array opened here" : "the table opened here") +
                           within + ": a " + (s.nesting.front() == '[' ? "]" : "}") + " is missing");
  ScanMistake(s, s.pieces.back().line, 1,
              std::string(s.events == 0 ? "the text before the first [[event]]" : "this [[event]]") +
                  " runs to more than " + std::to_string(MaxTextTableBytes / 1024) +
                  " KiB; an event takes a few KiB at most");
}

// One byte of the text, in whatever state the scan stands.
void ScanByte(EventTextScan& s, char c) {
  if ((uint8_t(c) & 0xC0) != 0x80 || s.column == 0) ++s.column;  // a stray continuation byte opens a line too
  // A header line counts toward the table before it up to its first ], where EndHeader moves
  // begin.
  if (s.at - s.pieces.back().begin >= MaxTextTableBytes) return TableTooLong(s);
  if (s.inKey && ++s.keyBytes > MaxTextKeyBytes)
    return ScanMistake(
        s, s.keyLine, s.keyColumn,
        "a key of more than " + std::to_string(MaxTextKeyBytes) + " bytes; the longest key here is amount_bytes");
  // For [[event]] the second [ is added here and cleared again by ScanPlain; then "event" gathers
  // and the ] stays out. The size test keeps an endless header from growing the string.
  if (s.header && s.headerKey.size() <= MaxTextKeyBytes && !(s.in == Plain && c == ']')) s.headerKey += c;
  // again hands the same byte to the new state. The newline that ends a comment must also reach
  // ScanPlain, or the next line would not start in key mode.
  for (bool again = true; again && !s.mistake;) {
    again = false;
    switch (s.in) {
      case Plain: ScanPlain(s, c); break;
      case Comment:
        if (c == '\n') s.in = Plain, again = true;
        break;
      case Basic:
        if (s.escaped) s.escaped = false;
        else if (c == '\\') s.escaped = true;
        else if (c == '"') s.in = Plain;
        else if (c == '\n') s.in = Plain, again = true;  // unended: the parser says so
        break;
      case Literal:
        if (c == '\'') s.in = Plain;
        else if (c == '\n') s.in = Plain, again = true;
        break;
      case OpenBasic:
      case OpenLiteral: {
        const char quote = s.in == OpenBasic ? '"' : '\'';
        // In "" followed by a comma, quotes is 2 when the comma comes, so the string was empty and
        // the comma goes to ScanPlain.
        if (c == quote && ++s.quotes == 3) {
          s.in = quote == '"' ? MultiBasic : MultiLiteral;
          s.stringLine = s.line;
          // column stands on the third quote, so the first is two back.
          s.stringColumn = s.column - 2;
          s.quotes = 0;
        } else if (c != quote) {
          // One quote opened a string, two closed an empty one.
          s.in = s.quotes == 2 ? Plain : quote == '"' ? Basic : Literal;
          s.quotes = 0;
          again = true;
        }
        break;
      }
      case MultiBasic:
      case MultiLiteral: {
        const char quote = s.in == MultiBasic ? '"' : '\'';
        // The end shows only at the byte after the quotes: with five in a row quotes reaches 5 and
        // the next byte closes the string. One or two quotes followed by other text reset to 0,
        // and an escaped quote is not counted.
        if (c == quote && !s.escaped) {
          ++s.quotes;
        } else if (s.quotes >= 3) {  // three quotes ended it (up to two more are its own)
          s.in = Plain;
          s.quotes = 0;
          again = true;
        } else {
          s.quotes = 0;
          s.escaped = !s.escaped && quote == '"' && c == '\\';
        }
        break;
      }
    }
  }
  // Moved on after the byte is handled, so that a mistake found at a newline names the line it
  // ends.
  if (c == '\n') {
    ++s.line;
    s.column = 0;
    s.lineBegin = s.at + 1;
  }
  ++s.at;
}

}  // namespace

// The whole state lives in scan, so the text may come in portions cut at any byte. After a mistake
// further calls do nothing.
void ScanEventText(EventTextScan& scan, std::string_view more) {
  for (std::size_t i = 0; i < more.size() && !scan.mistake; ++i) ScanByte(scan, more[i]);
}

}  // namespace editor
