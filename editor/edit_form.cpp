#include "editor/edit_form.h"

#include <array>

#include "editor/activation.h"
#include "editor/event_file.h"
#include "editor/field_input.h"
#include "editor/item_names.h"
#include "editor/key_wait.h"
#include "editor/main_loop.h"
#include "editor/pick_list.h"
#include "editor/record_view.h"
#include "multitask/multitasker.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {

enum MainChoice { Cancelled = 0, Artikel = 1, Konto = 2, Werbung = 3, Zusatz = 4, Status = 5 };

// Each list is as wide as its first entry, so the entries are padded to it.
constexpr std::array<std::string_view, 5> kMainMenu = {"Artikel", "Konto  ", "Werbung", "Zusatz ", "Status "};
constexpr std::array<std::string_view, ArticleCount> kArticles = {
    "Pommes Frites  "_cp437, "Würstchen      "_cp437, "Hot-Dog        "_cp437, "Cola           "_cp437,
    "Schoko-Eis     "_cp437, "Erdbeer-Eis    "_cp437, "Vanille-Eis    "_cp437, "Himbeer-Eis    "_cp437,
    "Zigaretten     "_cp437, "Brötchen       "_cp437, "Zeitung        "_cp437, "Lotterielos    "_cp437,
};
// The last entry is one character short; its bar is too.
constexpr std::array<std::string_view, AdvertCount> kAdverts = {
    "Handzettel (klein)     ", "Handzettel (mittel)    ", "Handzettel (gross)     ", "Plakate (fest)         ",
    "Plakate (laufend)      ", "Werbewand              ", "Zeitungswerbung (klein)", "Zeitungswerbung (gross)",
    "Radiowerbung           ", "Fernsehwerbung        ",
};
constexpr std::array<std::string_view, ExtraListCount> kExtras = {
    "Preistafel       "_cp437, "Zeitungsständer  "_cp437, "Supermülleimer   "_cp437,
    "Eiswürfelmaschine"_cp437, "Dunstabzugshaube "_cp437, "Grosse Eistruhe  "_cp437,
    "Fritiermaschine  "_cp437, "Spülmaschine     "_cp437, "Mitarbeiter      "_cp437,
};
constexpr std::array<std::string_view, 2> kStatus = {"AKTIV      ", "NICHT AKTIV"};

// White on blue, the bar yellow on cyan.
int Pick(int x, int y, std::span<const std::string_view> items) {
  return PickList(x, y, 15, 1, 14, 11, int(items.size()), items);
}

// H or R; every key code read is judged, the second code of an extended
// key like a typed one (Up is 0, 72: an H), and Esc is no way out.
char AskUpOrDown() {
  multitask::DetectMultitasker();
  for (;;) {
    // The second code of an extended key is there at once: no slice to give.
    while (!rt::KeyPressed()) multitask::ReleaseTimeSlice();
    char key = rt::ReadKey();
    if (key >= 'a' && key <= 'z') key = char(key - 'a' + 'A');
    if (key == 'H' || key == 'R') return key;
  }
}

constexpr int kAmountWidth = 5;

// The direction question, then the amount; 0 when the amount is not a
// number (or is 0).
rt::Real48 AskDirectionAndAmount(MainChoice choice, uint8_t& direction) {
  screen::OpenWindow(18, 7, 62, 11, 14, 1, "Abfrage");
  screen::SetColours(15, 1);
  screen::ShowCursor();
  screen::WriteCentred(
      choice == Artikel ? "Geht der Bestand (H)OCH oder (R)UNTER ? " : "Geht das Bargeld (H)OCH oder (R)UNTER ? ", 9);
  direction = AskUpOrDown() == 'H' ? DirectionUp : DirectionDown;
  screen::HideCursor();

  if (choice == Artikel) screen::OpenWindow(22, 7, 57, 11, 14, 1, "Abfrage");
  else screen::OpenWindow(29, 7, 50, 11, 14, 1, "Abfrage");
  screen::SetColours(15, 1);
  screen::ShowCursor();
  screen::WriteCentred(choice == Artikel ? "Um wieviel (99999=ALLES) ?      " : "Um wieviel ?      ", 9);
  // The field covers the last five of the prompt's six trailing blanks.
  rt::GotoXY(rt::WhereX() - kAmountWidth, rt::WhereY());
  rt::Real48 amount = InputReal(kAmountWidth);
  screen::HideCursor();
  return amount;
}

void Cancel(int32_t n) {
  screen::RestoreScreen();
  CheckActivation(n);
  ShowRecord(n);
}

}  // namespace

void EditFlags(int32_t n) {
  screen::SaveScreen();
  auto choice = MainChoice(Pick(35, 7, kMainMenu));
  if (choice == Cancelled) return Cancel(n);

  int k = 0;
  switch (choice) {
    case Artikel: k = Pick(16, 8, kArticles); break;
    case Werbung: k = Pick(8, 10, kAdverts); break;
    case Zusatz: k = Pick(14, 11, kExtras); break;
    case Status: k = Pick(20, 12, kStatus); break;
    default: k = -1; break;  // Konto has no sub-menu
  }
  if (k == 0) return Cancel(n);

  uint8_t direction = 0;
  rt::Real48 amount{};
  if (choice == Artikel || choice == Konto) {
    amount = AskDirectionAndAmount(choice, direction);
    if (amount.bytes[0] == 0) return Cancel(n);
  }

  ReadEventRecord(n);
  EventRecord& r = RecordBuffer;
  switch (choice) {
    case Artikel:
    case Konto:
      r.Article = choice == Artikel ? uint8_t(k) : 0;
      r.Amount = amount;
      r.Direction = direction;
      r.AffectsAdvert = 0;
      r.AffectsExtra = 0;
      break;
    case Werbung:
    case Zusatz:
      r.Article = 0;
      r.Amount = rt::Real48::FromDouble(choice == Zusatz && k == ExtraListCount ? ExtraStaffNumber : k);
      r.Direction = 0;
      r.AffectsAdvert = choice == Werbung ? 1 : 0;
      r.AffectsExtra = choice == Zusatz ? 1 : 0;
      break;
    default:  // Status
      r.Active = k == 1 ? 1 : 0;
      break;
  }
  WriteEventRecord(n);

  screen::RestoreScreen();
  if (choice == Status) CheckActivation(n);
  ShowRecord(n);
}

void EditCurrentFlags() { EditFlags(CurrentRecord); }

}  // namespace editor
