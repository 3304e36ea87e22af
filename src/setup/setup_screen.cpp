#include "setup/setup_screen.h"

#include <array>

#include "shared/clock.h"
#include "shared/frame.h"
#include "shared/text.h"

namespace tarvo {
namespace {

constexpr int kValueColumn = 39;
constexpr uint8_t kChoiceMarker = 177;

constexpr std::array<const char*, 8> kSettingLabels = {
    "Menu Banner Title.................[                                    ]",
    "Command to run on 'Exit' program..[              ]",
    "'Exit' program password...........[         ]",
    "Password to modify program........[         ]",
    "Screen Blanking in Minutes........[   ]",
    "Time Format.......................[           ]",
    "Date Format.......................[                       ]",
    "Return to Main Menu by Default....[   ]",
};

constexpr std::array<const char*, 6> kColorLabels = {
    "Banner................[          ]", "Desktop...............[          ]",
    "Error/Action Windows..[          ]", "Help Windows..........[          ]",
    "Menu Windows..........[          ]", "Password Windows......[          ]",
};

constexpr std::array<const char*, 5> kTimeTexts = {"Off        ", "12:00 am   ", "12:00:00 am", "24:00      ",
                                                   "24:00:00   "};
constexpr std::array<const char*, 9> kDateTexts = {
    "Off                    ", "MM-DD-YYYY             ", "Weekday, MM-DD-YYYY    ",
    "DD.MM.YYYY             ", "Weekday, DD.MM.YYYY    ", "Month DD, YYYY         ",
    "Weekday, Month DD, YYYY", "DD Month, YYYY         ", "Weekday, DD Month, YYYY"};
constexpr std::array<int, 12> kBlankingMinutes = {0, 1, 2, 3, 4, 5, 10, 15, 20, 30, 45, 60};

std::string_view SettingValue(const SetupRecord& setup, int field) {
  switch (field) {
    case 1: return setup.banner_title;
    case 2: return setup.exit_command;
    case 3: return setup.exit_password;
    default: return setup.modify_password;
  }
}

// Right gives +1, Left -1, anything else 0.
int Step(const SetupState& s) {
  if (s.last_key == kKeyRight) return 1;
  if (s.last_key == kKeyLeft) return -1;
  return 0;
}

int Rotate(int position, int step, int count) { return ((position + step) % count + count) % count; }

void DrawKeyLine(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  screen.PutText(22, 3, "Press:      to Exit            for Help        to Restore Original Colors", BrightOnMenu(app));
  const int keys = app.colors[5] == app.colors[6] ? 0x0F : ErrorAttr(app);
  screen.PutText(22, 11, "Esc", keys);
  screen.PutText(22, 31, "F1", keys);
  screen.PutText(22, 46, "F10", keys);
  const int save_fg = session.s.changed ? 15 : (MenuBg(app) == 7 ? 0 : 7);
  screen.PutText(22, 22, "/Save", PackColor(save_fg, MenuBg(app)));
}

void DrawColorRow(SetupSession& session, int element) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const int row = 14 + element;
  const int fg = app.colors[2 * element - 1], bg = app.colors[2 * element];
  const int attr = PackColor(fg, bg);
  screen.PutText(row, 14, kColorLabels[static_cast<size_t>(element - 1)], attr);
  screen.PutText(row, 52, "[          ]", attr);
  screen.PutText(row, 37, ColorName(fg), attr);
  screen.PutText(row, 53, ColorName(bg), attr);
}

void ShowChoice(SetupSession& session, int row, std::string_view text) {
  session.app.screen().PutText(row, kValueColumn, text, kKeepColors);
}

}  // namespace

std::string SpaceOut(std::string_view text) {
  std::string spaced;
  for (char c : text) {
    spaced.push_back(c);
    spaced.push_back(' ');
  }
  if (!spaced.empty()) spaced.pop_back();
  return spaced;
}

TextFieldSpec TextFieldOf(int field) {
  switch (field) {
    case 1: return {5, 35, false};
    case 2: return {6, 13, false};
    case 3: return {7, 8, true};
    default: return {8, 8, true};
  }
}

int RowOfField(int field) { return field < kFirstColorField ? field + 4 : 15 + (field - kFirstColorField) / 2; }

std::string ShownTextValue(std::string_view value, const TextFieldSpec& text_field) {
  const std::string shown = text_field.password ? MaskedText(value) : std::string(value);
  // The box is one cell wider than the longest value: the field editor's extra cell.
  return FitWidth(shown, static_cast<size_t>(text_field.max_length + 1));
}

void DrawColorSection(SetupSession& session, bool only_current_row) {
  TextScreen& screen = session.app.screen();
  screen.PutText(14, 14, "COLOR CHOICES:         FOREGROUND      BACKGROUND", kKeepColors);
  const int field = session.s.field;
  for (int element = 1; element <= 6; ++element) {
    if (only_current_row && (field < kFirstColorField || RowOfField(field) != 14 + element)) continue;
    DrawColorRow(session, element);
  }
  DrawKeyLine(session);
}

void DrawSetupScreen(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const int menu = MenuAttr(app);
  WindowSpec window;
  window.foreground = MenuFg(app);
  window.background = MenuBg(app);
  window.top = 1;
  window.left = 1;
  window.width = 77;
  window.height = 23;
  window.style = 2;
  window.band_first = 1;
  window.band_last = 3;
  DrawWindow(app, window);
  screen.PutText(3, 1, "\xCC" + Repeat('\xCD', 77) + "\xB9", kKeepColors);
  screen.PutText(25, 1, std::string(80, ' '), 0x07);
  CenterPrint(app, 2, SpaceOut("PROGRAM SETUP"));
  screen.PutText(24, 64, session.s.insert_mode == InsertMode::kOn ? " Insert \xCD\xCD\xCD" : " Type Over ", menu);
  for (int i = 0; i < 8; ++i) screen.PutText(5 + i, 4, kSettingLabels[static_cast<size_t>(i)], menu);
  for (int field = 1; field <= 4; ++field) {
    const TextFieldSpec text_field = TextFieldOf(field);
    const std::string_view value = SettingValue(app.setup, field);
    screen.PutText(text_field.row, kValueColumn, text_field.password ? MaskedText(value) : std::string(value), menu);
  }
  session.s.last_key = 0;
  RotateBlanking(session);
  RotateTimeFormat(session);
  RotateDateFormat(session);
  ToggleReturnToMain(session);
  DrawColorSection(session, false);
  // The frame was drawn over the clock.
  InvalidateClock(app);
}

int MoveMarker(SetupSession& session, bool draw) {
  const int field = session.s.field;
  session.s.marker_drawn = draw;
  if (field < 5) return 0;
  int column = 43, highest = 0;
  switch (field) {
    case 5: column = 43; break;
    case 6: column = 51; break;
    case 7: column = 63; break;
    case 8: column = 43; break;
    default:
      const bool foreground = (field - kFirstColorField) % 2 == 0;
      column = foreground ? 48 : 64;
      highest = foreground ? 15 : 7;
      break;
  }
  const char marker[2] = {draw ? static_cast<char>(kChoiceMarker) : ' ', '\0'};
  session.app.screen().PutText(RowOfField(field), column, marker, MenuAttr(session.app));
  return highest;
}

int BlankingPosition(std::string_view stored) {
  const long minutes = NumberOfText(stored);
  for (size_t p = 6; p < kBlankingMinutes.size(); ++p)
    if (kBlankingMinutes[p] == minutes) return static_cast<int>(p);
  // A value the list does not hold counts as its position when it is one, else as Off.
  return minutes >= 0 && minutes <= 11 ? static_cast<int>(minutes) : 0;
}

std::string BlankingText(int position) {
  if (position == 0) return "Off";
  const std::string digits = std::to_string(kBlankingMinutes[static_cast<size_t>(position)]);
  return std::string(3 - digits.size(), ' ') + digits;
}

void RotateBlanking(SetupSession& session) {
  const int position = Rotate(BlankingPosition(session.app.setup.blanking_minutes), Step(session.s), 12);
  const std::string text = BlankingText(position);
  ShowChoice(session, 9, text);
  session.app.setup.blanking_minutes = TrimLeft(text);
}

void RotateTimeFormat(SetupSession& session) {
  AppContext& app = session.app;
  long code = NumberOfText(app.setup.time_format);
  const int position = Rotate(code < 0 || code > 4 ? 0 : static_cast<int>(code), Step(session.s), 5);
  app.setup.time_format = std::to_string(position);
  InvalidateClock(app);
  // Put back the frame line where a longer clock text may remain.
  TextScreen& screen = app.screen();
  if (position == 0) screen.PutText(1, 5, Repeat('\xCD', 11), kKeepColors);
  if (position == 1) screen.PutText(1, 14, Repeat('\xCD', 4), kKeepColors);
  if (position == 3) screen.PutText(1, 11, Repeat('\xCD', 7), kKeepColors);
  ShowChoice(session, 10, kTimeTexts[static_cast<size_t>(position)]);
}

void RotateDateFormat(SetupSession& session) {
  AppContext& app = session.app;
  long code = NumberOfText(app.setup.date_format);
  // A code the list does not hold is taken as Off.
  const int position = Rotate(code < 0 || code > 8 ? 0 : static_cast<int>(code), Step(session.s), 9);
  app.setup.date_format = std::to_string(position);
  InvalidateClock(app);
  app.screen().PutText(1, 45, Repeat('\xCD', position == 0 ? 33 : 19), kKeepColors);
  ShowChoice(session, 11, kDateTexts[static_cast<size_t>(position)]);
}

void ToggleReturnToMain(SetupSession& session) {
  AppContext& app = session.app;
  long value = NumberOfText(app.setup.return_to_main);
  if (Step(session.s) != 0) value = value == 0 ? 1 : 0;
  app.setup.return_to_main = std::to_string(value);
  ShowChoice(session, 12, value == 0 ? "No " : "Yes");
}

}  // namespace tarvo
