// The setup screen as the user sees it, in colour and on a monochrome display.
#include <gtest/gtest.h>

#include <array>

#include "formats/key_file.h"
#include "formats/setup_file.h"
#include "platform/cp437.h"
#include "setup/setup_fields.h"
#include "setup/setup_program.h"
#include "setup/setup_screen.h"
#include "support/headless.h"
#include "support/screen_fixture.h"
#include "support/screen_picture.h"

namespace tarvo::test {
namespace {

struct SetupWorld {
  explicit SetupWorld(int adapter = 7) : world({1990, 1, 5, 21, 5, 30, 0}, adapter), session(world.platform) {}
  void Start() {
    world.platform.keyboard.StuffKeys(DecodeKeyBytes("2"));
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

// The setup screen above and below its colour rows, as it waits for the first
// key at 9:05 pm with the defaults: the clock in the top frame, the Banner Title
// field current.
const char* const kSetupScreenTop = R"(
╔═══ 9 05 pm ══════════════════════════════════════════════════ 01-05-1990 ═══╗
║                          P R O G R A M   S E T U P                          ║
╠═════════════════════════════════════════════════════════════════════════════╣
║                                                                             ║
║  Menu Banner Title.................[TARVO                               ]   ║
║  Command to run on 'Exit' program..[              ]                         ║
║  'Exit' program password...........[         ]                              ║
║  Password to modify program........[         ]                              ║
║  Screen Blanking in Minutes........[  2]                                    ║
║  Time Format.......................[12:00 am   ]                            ║
║  Date Format.......................[MM-DD-YYYY             ]                ║
║  Return to Main Menu by Default....[No ]                                    ║
║                                                                             ║
║            COLOR CHOICES:         FOREGROUND      BACKGROUND                ║
)";
const char* const kSetupScreenFoot = R"(
║                                                                             ║
║ Press:  Esc to Exit/Save    F1 for Help    F10 to Restore Original Colors   ║
║                                                                             ║
╚══════════════════════════════════════════════════════════════ Insert ═══════╝

)";

// The whole screen: the rows above and below the colour rows as the defaults
// draw them, and the six colour rows as given.
void ExpectScreenWithColourRows(const TextScreen& seen, const char* colour_rows) {
  EXPECT_EQ(Picture(seen, 1, 14), Rows(kSetupScreenTop));
  EXPECT_EQ(Picture(seen, 15, 20), Rows(colour_rows));
  EXPECT_EQ(Picture(seen, 21, 25), Rows(kSetupScreenFoot));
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
  ExpectScreenWithColourRows(seen, R"(
║            Banner................[Hi White  ]    [Magenta   ]               ║
║            Desktop...............[Hi White  ]    [White     ]               ║
║            Error/Action Windows..[Hi White  ]    [Red       ]               ║
║            Help Windows..........[Hi White  ]    [Green     ]               ║
║            Menu Windows..........[Hi White  ]    [Blue      ]               ║
║            Password Windows......[Hi White  ]    [Green     ]               ║
)");

  ExpectRowAttrs(seen, 1, 1, 79, 0x5F);
  ExpectRowAttrs(seen, 3, 1, 79, 0x5F);
  ExpectRowAttrs(seen, 5, 4, 37, 0x1F);
  ExpectRowAttrs(seen, 5, 39, 74, 0x71);  // the field being edited, Menu Windows colours exchanged
  ExpectRowAttrs(seen, 6, 39, 52, 0x1F);
  ExpectRowAttrs(seen, 25, 1, 80, 0x07);
  // Each colour row shows its label and both values in the colours it names.
  const AttrLegend samples = {{0x5F, 'B'}, {0x7F, 'D'}, {0x4F, 'E'}, {0x2F, 'H'}, {0x1F, 'm'}};
  EXPECT_EQ(AttrPicture(seen, samples, 15, 20, 14, 63), Rows(R"(
BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBmmmmBBBBBBBBBBBB
DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDmmmmDDDDDDDDDDDD
EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEmmmmEEEEEEEEEEEE
HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHmmmmHHHHHHHHHHHH
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHmmmmHHHHHHHHHHHH
)"));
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
  ExpectScreenWithColourRows(seen, R"(
║            Banner................[White     ]    [Black     ]               ║
║            Desktop...............[White     ]    [Black     ]               ║
║            Error/Action Windows..[Hi White  ]    [Black     ]               ║
║            Help Windows..........[Hi White  ]    [Black     ]               ║
║            Menu Windows..........[Hi White  ]    [Black     ]               ║
║            Password Windows......[Hi White  ]    [Black     ]               ║
)");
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
// drew, the box is as wide as the user is promised (a text field's longest value
// and one cell more for the cursor: banner title 35, exit command 13, the two
// passwords 8; a choice its longest shown text; a colour its longest name), and
// the cursor or the marker stands at that box and nowhere else.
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

  // In Tab order: four typed fields, four choices, then the twelve colours.
  constexpr std::array<size_t, kSetupFieldCount> kBoxWidths = {36, 14, 9, 9, 3, 11, 23, 3, 10, 10,
                                                              10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  ASSERT_EQ(screens.size(), kSetupFieldCount);
  for (size_t i = 0; i < kSetupFieldCount; ++i) {
    const SetupFieldRow& entry = SetupFieldTable()[i];
    const TextScreen& seen = screens[i];
    SCOPED_TRACE(std::string(entry.help.title) + " on row " + std::to_string(entry.row));
    EXPECT_EQ(visited[i], entry.field);
    const std::string row = seen.RowBytes(entry.row);
    const size_t open = static_cast<size_t>(entry.value_column - 2);  // 0-based, the cell left of the value
    ASSERT_EQ(row[open], '[');
    const size_t close = row.find(']', open);
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(row.substr(open + 1, close - open - 1).find('['), std::string::npos) << "no box inside the box";
    const bool typed = entry.kind == SetupFieldKind::kText || entry.kind == SetupFieldKind::kPassword;
    EXPECT_EQ(close - open - 1, kBoxWidths[i]);
    EXPECT_EQ(static_cast<size_t>(entry.width + (typed ? 1 : 0)), kBoxWidths[i]) << "the table's width";

    int markers = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (seen.At(r, c).ch == 177) ++markers;
    if (typed) {
      EXPECT_EQ(markers, 0);
      EXPECT_EQ(seen.cursor.row, entry.row);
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

  EXPECT_EQ(Utf8Row(during, 3), Utf8Row(before, 3));
  // The shadow on row 5 keeps the field's closing bracket.
  EXPECT_EQ(Picture(during, 4, 6), Rows(R"(
║  ╔════════════════════════════ Help Window ════════════════════════════╗    ║
║  ║                                                                     ║]   ║
║  ║                           MENU BANNER TITLE                         ║    ║
)"));
  EXPECT_EQ(Picture(during, 20, 21), Rows(R"(
║  ║                       Press any key to continue.                    ║    ║
║  ╚═════════════════════════════════════════════════════════════════════╝    ║
)"));
  EXPECT_EQ(Utf8Row(during, 22), Utf8Row(before, 22));
  ExpectRowAttrs(during, 22, 5, 75, 0x08);
  for (int c : {1, 4, 76, 80}) EXPECT_EQ(during.At(22, c), before.At(22, c)) << c;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(during.At(23, c), before.At(23, c)) << c;
  ExpectRowAttrs(during, 4, 33, 45, 0x2F);  // the title in the Help Windows colours
}

// The screen as its drawing routine leaves it, before the clock's first tick:
// each stored setting in its box, passwords as stars, stored positions outside
// the lists shown as the positions they stand for.
TEST(SetupScreenDrawing, StoredSettingsStandInTheirBoxes) {
  test::SetupScreen setup;
  SetupRecord stored = SetupProgramDefaults();
  stored.banner_title = "ACME WORKS";
  stored.exit_command = "logout";
  stored.exit_password = "ZQZ";
  stored.modify_password = "QQ";
  stored.blanking_minutes = "7";
  stored.time_format = "6";
  stored.return_to_main = "1";
  setup.Draw(stored, DefaultColors(7));
  EXPECT_EQ(Picture(setup.screen(), 1, 12), Rows(R"(
╔═════════════════════════════════════════════════════════════════════════════╗
║                          P R O G R A M   S E T U P                          ║
╠═════════════════════════════════════════════════════════════════════════════╣
║                                                                             ║
║  Menu Banner Title.................[ACME WORKS                          ]   ║
║  Command to run on 'Exit' program..[logout        ]                         ║
║  'Exit' program password...........[***      ]                              ║
║  Password to modify program........[**       ]                              ║
║  Screen Blanking in Minutes........[ 15]                                    ║
║  Time Format.......................[Off        ]                            ║
║  Date Format.......................[MM-DD-YYYY             ]                ║
║  Return to Main Menu by Default....[Yes]                                    ║
)"));
}

}  // namespace
}  // namespace tarvo::test
