// Keys for the scripts of the editor's dialog tests: typed characters and
// extended keys, named as a user knows them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/headless.h"

namespace editortest {

// A typed character, or 0 and the scan code of an extended key.
struct ScriptedKey {
  uint8_t ch;
  uint8_t scan;
};
constexpr ScriptedKey Ext(uint8_t scan) { return {0, scan}; }
constexpr ScriptedKey Chr(char c) { return {uint8_t(c), 0}; }
constexpr ScriptedKey KeyUp = Ext(72), KeyDown = Ext(80), KeyLeft = Ext(75), KeyRight = Ext(77), KeyHome = Ext(71),
                      KeyEnd = Ext(79), KeyIns = Ext(82), KeyDel = Ext(83), KeyF1 = Ext(59), KeyAltR = Ext(19),
                      KeyAltH = Ext(35);
constexpr ScriptedKey KeyEnter{13, 28}, KeyEsc{27, 1}, KeyBackspace{8, 14}, KeyCtrlA{1, 30}, KeyCtrlB{2, 48};

// A run of keys: a CP437 text typed key by key, or single keys.
struct Keys {
  std::vector<ScriptedKey> keys;
  Keys(const char* cp437) : Keys(std::string_view(cp437)) {}
  Keys(const std::string& cp437) : Keys(std::string_view(cp437)) {}
  Keys(std::string_view cp437) {
    for (char c : cp437) keys.push_back(Chr(c));
  }
  Keys(ScriptedKey k) : keys{k} {}
};

inline void Script(const std::vector<Keys>& runs) {
  for (const Keys& run : runs)
    for (ScriptedKey k : run.keys) platform::host::ScriptKey(k.ch, k.scan);
}

}  // namespace editortest
