// The setup screen as the user sees it, in colour and on a monochrome display.
#include <gtest/gtest.h>

#include "setup/setup_fields.h"
#include "setup/setup_program.h"
#include "setup/setup_screen.h"
#include "platform/cp437.h"
#include "shared/setup_file.h"
#include "support/headless.h"

namespace tarvo {
namespace {

struct SetupWorld {
  explicit SetupWorld(int adapter = 7) : world({1990, 1, 5, 21, 5, 30, 0}, adapter), session(world.platform) {}
  void Start() {
    world.platform.keyboard.Stuff("2");
    StartSetupProgram(session);
  }
  // The screen as it is while the program waits for its first key.
  TextScreen FirstWait() {
    TextScreen seen;
    world.console.Then([&] { seen = world.screen(); });
    world.console.Type("\x1b");
    Start();
    EditSetup(session);
    return seen;
  }
  test::World world;
  SetupSession session;
};

std::string Utf8Row(const TextScreen& screen, int row) { return Cp437ToUtf8(screen.RowBytes(row)); }

std::vector<std::string> ExpectedRows(const char* banner_bg, const char* desktop_bg, const char* error_fg,
                                      const char* error_bg, const char* help_bg, const char* menu_bg,
                                      const char* password_bg, const char* banner_fg, const char* desktop_fg) {
  const std::string e = "\u2550";
  auto rep = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += e;
    return s;
  };
  auto row = [](std::string inner) { return "\u2551" + inner + "\u2551 "; };
  auto color_row = [&](std::string label, std::string fg, std::string bg) {
    std::string s = std::string(12, ' ') + label + "[" + fg + "]    [" + bg + "]";
    return row(s + std::string(77 - s.size(), ' '));
  };
  const std::string hi = "Hi White  ";
  return {
      "\u2554" + rep(3) + " 9 05 pm " + rep(50) + " 01-05-1990 " + rep(3) + "\u2557 ",
      row(std::string(26, ' ') + "P R O G R A M   S E T U P" + std::string(26, ' ')),
      "\u2560" + rep(77) + "\u2563 ",
      row(std::string(77, ' ')),
      row("  Menu Banner Title.................[TARVO                               ]   "),
      row("  Command to run on 'Exit' program..[              ]                         "),
      row("  'Exit' program password...........[         ]                              "),
      row("  Password to modify program........[         ]                              "),
      row("  Screen Blanking in Minutes........[  2]                                    "),
      row("  Time Format.......................[12:00 am   ]                            "),
      row("  Date Format.......................[MM-DD-YYYY             ]                "),
      row("  Return to Main Menu by Default....[No ]                                    "),
      row(std::string(77, ' ')),
      row("            COLOR CHOICES:         FOREGROUND      BACKGROUND                "),
      color_row("Banner................", banner_fg, banner_bg),
      color_row("Desktop...............", desktop_fg, desktop_bg),
      color_row("Error/Action Windows..", error_fg, error_bg),
      color_row("Help Windows..........", hi, help_bg),
      color_row("Menu Windows..........", hi, menu_bg),
      color_row("Password Windows......", hi, password_bg),
      row(std::string(77, ' ')),
      row(" Press:  Esc to Exit/Save    F1 for Help    F10 to Restore Original Colors   "),
      row(std::string(77, ' ')),
      "\u255A" + rep(62) + " Insert " + rep(3) + rep(4) + "\u255D ",
      std::string(80, ' '),
  };
}

void ExpectRowAttrs(const TextScreen& screen, int row, int from, int to, int attr) {
  for (int c = from; c <= to; ++c) EXPECT_EQ(screen.At(row, c).attr, attr) << "row " << row << " column " << c;
}

TEST(SetupScreen, SpaceOut) {
  EXPECT_EQ(SpaceOut("PROGRAM SETUP"), "P R O G R A M   S E T U P");
  EXPECT_EQ(SpaceOut(""), "");
}

TEST(SetupScreen, ColourScreenWithTheDefaults) {
  SetupWorld w;
  const TextScreen seen = w.FirstWait();
  const std::vector<std::string> rows = ExpectedRows("Magenta   ", "White     ", "Hi White  ", "Red       ",
                                                     "Green     ", "Blue      ", "Green     ", "Hi White  ", "Hi White  ");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Utf8Row(seen, r), rows[static_cast<size_t>(r - 1)]) << "row " << r;

  ExpectRowAttrs(seen, 1, 1, 79, 0x5F);
  ExpectRowAttrs(seen, 3, 1, 79, 0x5F);
  ExpectRowAttrs(seen, 5, 4, 37, 0x1F);
  ExpectRowAttrs(seen, 5, 39, 74, 0x71);  // the field being edited, Menu Windows colours exchanged
  ExpectRowAttrs(seen, 6, 39, 52, 0x1F);
  ExpectRowAttrs(seen, 25, 1, 80, 0x07);
  const int element_attr[6] = {0x5F, 0x7F, 0x4F, 0x2F, 0x1F, 0x2F};
  for (int e = 0; e < 6; ++e) {
    ExpectRowAttrs(seen, 15 + e, 14, 47, element_attr[e]);
    ExpectRowAttrs(seen, 15 + e, 52, 63, element_attr[e]);
    ExpectRowAttrs(seen, 15 + e, 48, 51, 0x1F);
  }
  ExpectRowAttrs(seen, 22, 3, 10, 0x1F);
  ExpectRowAttrs(seen, 22, 11, 13, 0x4F);
  ExpectRowAttrs(seen, 22, 22, 26, 0x17);  // "/Save" grey until something changes
  ExpectRowAttrs(seen, 22, 31, 32, 0x4F);
  ExpectRowAttrs(seen, 22, 46, 48, 0x4F);
  ExpectRowAttrs(seen, 24, 64, 74, 0x1F);
  EXPECT_TRUE(seen.cursor.visible);
  EXPECT_EQ(seen.cursor.row, 5);
  EXPECT_EQ(seen.cursor.column, 44);
  EXPECT_EQ(seen.cursor.last_line, 7);
}

TEST(SetupScreen, MonochromeScreenWithTheDefaults) {
  SetupWorld w(1);
  const TextScreen seen = w.FirstWait();
  const char* black = "Black     ";
  const std::vector<std::string> rows =
      ExpectedRows(black, black, "Hi White  ", black, black, black, black, "White     ", "White     ");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Utf8Row(seen, r), rows[static_cast<size_t>(r - 1)]) << "row " << r;
  ExpectRowAttrs(seen, 1, 1, 79, 0x07);
  ExpectRowAttrs(seen, 5, 4, 37, 0x0F);
  ExpectRowAttrs(seen, 5, 39, 74, 0x70);
  ExpectRowAttrs(seen, 15, 14, 47, 0x07);
  ExpectRowAttrs(seen, 17, 14, 47, 0x0F);
  ExpectRowAttrs(seen, 22, 11, 13, 0x0F);
  ExpectRowAttrs(seen, 22, 22, 26, 0x07);
  EXPECT_EQ(seen.cursor.first_line, 12);
  EXPECT_EQ(seen.cursor.last_line, 13);
}

TEST(SetupScreen, KeyLineColoursFollowTheirRules) {
  SetupWorld w;
  ColorScheme colors = DefaultColors(7);
  colors.Foreground(ScreenElement::kErrorAction) = 7;
  colors.Background(ScreenElement::kErrorAction) = 7;
  colors.Background(ScreenElement::kMenu) = 7;
  w.world.files.WriteAtomic("tarvo.cfg", PackSetupRecord(SetupProgramDefaults(), colors));
  const TextScreen seen = w.FirstWait();
  ExpectRowAttrs(seen, 22, 11, 13, 0x0F);  // Error/Action foreground equals its background
  ExpectRowAttrs(seen, 22, 31, 32, 0x0F);
  ExpectRowAttrs(seen, 22, 22, 26, 0x70);  // black "/Save" on a white menu background
  ExpectRowAttrs(seen, 23, 24, 24, 0x7F);
}

// Every row of the field table against the screen it draws: Tab reaches the
// fields in the table's order; each value starts just inside the box its label
// drew, the box holds the field's width (a text field one cell more, for the
// cursor), and the cursor or the marker stands at that box and nowhere else.
TEST(SetupScreen, EveryFieldStandsInTheBoxItsLabelDrew) {
  SetupWorld w;
  std::vector<SetupField> visited;
  std::vector<TextScreen> screens;
  for (size_t i = 0; i < kSetupFieldCount; ++i) {
    w.world.console.Then([&] {
      visited.push_back(w.session.s.field);
      screens.push_back(w.world.screen());
    });
    w.world.console.Type("\t");
  }
  w.world.console.Type("\x1b");
  w.Start();
  EditSetup(w.session);

  ASSERT_EQ(screens.size(), kSetupFieldCount);
  for (size_t i = 0; i < kSetupFieldCount; ++i) {
    const SetupFieldSpec& spec = SetupFieldTable()[i];
    const TextScreen& seen = screens[i];
    SCOPED_TRACE(std::string(spec.help.title) + " on row " + std::to_string(spec.row));
    EXPECT_EQ(visited[i], spec.field);
    const std::string row = seen.RowBytes(spec.row);
    const size_t open = static_cast<size_t>(spec.value_column - 2);  // 0-based, the cell left of the value
    ASSERT_EQ(row[open], '[');
    const size_t close = row.find(']', open);
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(row.substr(open + 1, close - open - 1).find('['), std::string::npos) << "no box inside the box";
    const bool typed = spec.kind == SetupFieldKind::kText || spec.kind == SetupFieldKind::kPassword;
    EXPECT_EQ(close - open - 1, static_cast<size_t>(spec.width + (typed ? 1 : 0)));

    int markers = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (seen.At(r, c).ch == 177) ++markers;
    if (typed) {
      EXPECT_EQ(markers, 0);
      EXPECT_EQ(seen.cursor.row, spec.row);
      EXPECT_GT(seen.cursor.column, static_cast<int>(open) + 1);
      EXPECT_LE(seen.cursor.column, static_cast<int>(close) + 1);
    } else {
      EXPECT_EQ(markers, 1);
      EXPECT_EQ(static_cast<uint8_t>(row[close + 1]), 177) << "the marker right of the box";
    }
  }
}

// The fifteen lines of a field's help fill rows 4 to 21; the shadow falls on the
// key line's colours, never on its characters, and the prompt row stays free.
TEST(SetupScreen, HelpWindowStandsAboveTheKeyLine) {
  SetupWorld w;
  TextScreen before, during;
  w.world.console.Then([&] { before = w.world.screen(); });
  w.world.console.PressExtended(scan::kF1);
  w.world.console.Then([&] { during = w.world.screen(); });
  w.world.console.Type(" ");
  w.world.console.Type("\x1b");
  w.Start();
  EditSetup(w.session);

  auto line = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u2550";
    return s;
  };
  auto inside = [](std::string text) { return "\u2551  \u2551" + text + "\u2551    \u2551 "; };
  EXPECT_EQ(Utf8Row(during, 3), Utf8Row(before, 3));
  EXPECT_EQ(Utf8Row(during, 4), "\u2551  \u2554" + line(28) + " Help Window " + line(28) + "\u2557    \u2551 ");
  EXPECT_EQ(Utf8Row(during, 5), "\u2551  \u2551" + std::string(69, ' ') + "\u2551]   \u2551 ")
      << "the shadow keeps the field's bracket";
  EXPECT_EQ(Utf8Row(during, 6), inside(std::string(27, ' ') + "MENU BANNER TITLE" + std::string(25, ' ')));
  EXPECT_EQ(Utf8Row(during, 20), inside(std::string(23, ' ') + "Press any key to continue." + std::string(20, ' ')));
  EXPECT_EQ(Utf8Row(during, 21), "\u2551  \u255A" + line(69) + "\u255D    \u2551 ");
  EXPECT_EQ(Utf8Row(during, 22), Utf8Row(before, 22));
  ExpectRowAttrs(during, 22, 5, 75, 0x08);
  for (int c : {1, 4, 76, 80}) EXPECT_EQ(during.At(22, c), before.At(22, c)) << c;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(during.At(23, c), before.At(23, c)) << c;
  ExpectRowAttrs(during, 4, 33, 45, 0x2F);  // the title in the Help Windows colours
}

}  // namespace
}  // namespace tarvo
