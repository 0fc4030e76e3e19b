/*
 * Checks how an error number becomes a class name and a text. MessageIndex turns a number into a
 * position in the message table, negative if there is no entry; MessageNumber goes back from
 * position to number, and ClassOf picks the slot in the class names. Lookup gives both strings
 * from the two tables passed to it, so a test can fetch the default tables and alter its own
 * copies.
 */
#include "errreport/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/text.h"

using namespace rt::literals;
using errreport::ErrorClass;

namespace {

// The expected strings hold code page 437 bytes, as the tables do, not UTF-8. A text with umlauts
// or ß therefore needs the _cp437 literal, while plain ASCII is the same in both.
struct LookupCase {
  int number;
  std::string className, text;
};

TEST(MessageTable, LookupGivesClassAndText) {
  const LookupCase cases[] = {
      {0, "Test-Error", "Dies ist nur ein Test"},
      {1, "DOS-Error", "DOS-Funktion unbekannt"},
      {2, "DOS-Error", "Datei nicht gefunden"},
      {4, "DOS-Error", std::string("Keine zusätzliche Datei kann mehr geöffnet werden"_cp437)},
      {12, "DOS-Error", std::string("Ungültiger Zugriffscode (nach RESET oder APPEND)"_cp437)},
      {18, "DOS-Error", "Keine weiteren Dateien gefunden"},
      // The same words in two classes: the class tells them apart.
      {100, "Dateifehler", "Lesefehler"},
      {161, "Kritischer Fehler", "Lesefehler"},
      {101, "Dateifehler", "Schreibfehler"},
      {160, "Kritischer Fehler", "Schreibfehler"},
      {106, "Dateifehler", std::string("Ungültiges numerisches Format"_cp437)},
      {150, "Kritischer Fehler", "Schreibschutz gefunden"},
      {162, "Kritischer Fehler", "Hardwarefehler"},
      {200, "Fatal-Error", "Division durch Null"},
      {203, "Fatal-Error", std::string("Heap-Überlauf"_cp437)},
      {205, "Fatal-Error", std::string("Fließkomma-Überlauf"_cp437)},
      {206, "Fatal-Error", std::string("Fließkomma-Unterlauf"_cp437)},
      {216, "Fatal-Error", "Unerlaubter Speicherzugriff"},
      // Numbers without entry, DOS numbers among them.
      {7, "Fatal-Error", "Unbekannter Fehler"},
      {8, "Fatal-Error", "Unbekannter Fehler"},
      {32, "Fatal-Error", "Unbekannter Fehler"},
      {107, "Fatal-Error", "Unbekannter Fehler"},
      {149, "Fatal-Error", "Unbekannter Fehler"},
      {163, "Fatal-Error", "Unbekannter Fehler"},
      {217, "Fatal-Error", "Unbekannter Fehler"},
      {250, "Fatal-Error", "Unbekannter Fehler"},
      {-1, "Fatal-Error", "Unbekannter Fehler"},
      {32767, "Fatal-Error", "Unbekannter Fehler"},
  };
  auto names = errreport::DefaultClassNames();
  auto texts = errreport::DefaultMessageTable();
  for (const LookupCase& c : cases) {
    errreport::ErrorDescription d = errreport::Lookup(names, texts, c.number);
    EXPECT_EQ(d.ClassName, c.className) << c.number;
    EXPECT_EQ(d.Text, c.text) << c.number;
  }
}

TEST(MessageTable, ExactlyTheListedRangesHaveEntries) {
  std::set<int> listed = {0};
  for (int n : {1, 2, 3, 4, 5, 6, 12, 15, 16, 17, 18}) listed.insert(n);
  for (int n = 100; n <= 106; ++n) listed.insert(n);
  for (int n = 150; n <= 162; ++n) listed.insert(n);
  for (int n = 200; n <= 216; ++n) listed.insert(n);
  // The sweep reaches below 0 and far above 216 and also hits the gaps between the ranges: 106
  // must give an index of 0 or more, 107 a negative one.
  for (int n = -300; n <= 1000; ++n) {
    int index = errreport::MessageIndex(n);
    EXPECT_EQ(index >= 0, listed.count(n) == 1) << n;
    // MessageNumber has to undo MessageIndex, which also rules out two numbers sharing one entry.
    if (index >= 0) { EXPECT_EQ(errreport::MessageNumber(index), n); }
  }
  EXPECT_EQ(errreport::MessageIndex(0), 0);  // the test text comes first
}

TEST(MessageTable, EveryTextFitsTheReportWhenBracketed) {
  auto texts = errreport::DefaultMessageTable();
  auto names = errreport::DefaultClassNames();
  for (int i = 0; i < errreport::MessageCount; ++i) {
    int number = errreport::MessageNumber(i);
    std::string text = texts[size_t(i)].str();
    EXPECT_FALSE(text.empty()) << number;
    // A screen row has 80 cells and a code page 437 byte fills one. Brackets and blanks take 4,
    // which leaves at most 76 for the text.
    EXPECT_LE(("[ " + text + " ]").size(), 80u) << number;
    // Class and number share one row: "Kritischer Fehler #162" takes 22 cells.
    std::string classAndNumber = names[size_t(errreport::ClassOf(number))].str() + " #" + std::to_string(number);
    EXPECT_LE(classAndNumber.size(), 80u) << number;
  }
}

TEST(MessageTable, TextsAreCodePage437) {
  auto texts = errreport::DefaultMessageTable();
  // ü of "Ungültige" is 129, Ü of "Überlauf" 154, ß of "Fließkomma" 225.
  EXPECT_EQ(uint8_t(texts[size_t(errreport::MessageIndex(6))].data[3]), 129);
  // Counted from 0, the Ü of "Heap-Überlauf" is at index 5. The cast matters where char is signed:
  // byte 154 would compare as -102.
  EXPECT_EQ(uint8_t(texts[size_t(errreport::MessageIndex(203))].data[5]), 154);
  EXPECT_EQ(uint8_t(texts[size_t(errreport::MessageIndex(207))].data[4]), 225);
}

TEST(MessageTable, LookupReadsTheTablesItIsGiven) {
  auto names = errreport::DefaultClassNames();
  auto texts = errreport::DefaultMessageTable();
  // Only this test's copies change here, so a Lookup that read the defaults instead would still
  // answer "DOS-Error".
  names[size_t(ErrorClass::Dos)] = "DOS-Fehler";
  names[size_t(ErrorClass::Fatal)] = "Schwerer Fehler";
  texts[size_t(errreport::MessageIndex(2))] = "Wo ist die Datei?";
  EXPECT_EQ(errreport::Lookup(names, texts, 2).ClassName, "DOS-Fehler");
  EXPECT_EQ(errreport::Lookup(names, texts, 2).Text, "Wo ist die Datei?");
  // Unknown numbers take the fatal class's name but keep their own text.
  EXPECT_EQ(errreport::Lookup(names, texts, 250).ClassName, "Schwerer Fehler");
  EXPECT_EQ(errreport::Lookup(names, texts, 250).Text, "Unbekannter Fehler");
}

}  // namespace
