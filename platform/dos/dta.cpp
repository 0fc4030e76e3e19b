#include "platform/dos/dta.h"

#include <algorithm>
#include <map>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/psp.h"

namespace platform {

namespace {
FarPtr dta{0, 0};
uint16_t dtaPsp = 0;  // the PSP the DTA was set for; a new one starts at its 80h
// The searches under way, by the DTA they write to, as DOS keeps them in
// the DTA's first bytes.
std::map<uint32_t, FindData> searches;

FarPtr Current() {
  uint16_t psp = CurrentPsp();
  if (dtaPsp != psp) {
    dtaPsp = psp;
    dta = FarPtr{PspCommandTail, psp};
    searches.clear();
  }
  return dta;
}

DosResult Report(DosResult r, const FindData& found) {
  if (!r.ok()) return r;
  FarPtr at = Current();
  PokeByte(at.segment, uint16_t(at.offset + DtaAttribute), found.attributes);
  PokeWord(at.segment, uint16_t(at.offset + DtaTime), found.time);
  PokeWord(at.segment, uint16_t(at.offset + DtaDate), found.date);
  PokeDword(at.segment, uint16_t(at.offset + DtaFileSize), found.size);
  std::string name = found.name.substr(0, 12);
  FillMemory(Linear(at.segment, uint16_t(at.offset + DtaName)), 0, 13);
  CopyToMemory(Linear(at.segment, uint16_t(at.offset + DtaName)), name.data(), name.size());
  return r;
}
}  // namespace

void Int21_1A_SetDta(FarPtr at) {
  Current();
  dta = at;
}

FarPtr Int21_2F_GetDta() { return Current(); }

DosResult Int21_4E_FindFirst(std::string_view pattern, uint16_t attributes) {
  FindData& search = searches[Linear(Current())];
  return Report(Int21_4E_FindFirst(pattern, attributes, search), search);
}

void ResetDta() {
  dtaPsp = 0;
  searches.clear();
}

DosResult Int21_4F_FindNext() {
  auto it = searches.find(Linear(Current()));
  if (it == searches.end()) return DosFail(DosError::NoMoreFiles);
  return Report(Int21_4F_FindNext(it->second), it->second);
}

}  // namespace platform
