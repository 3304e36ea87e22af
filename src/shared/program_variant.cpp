#include "shared/program_variant.h"

#include "shared/field_editor.h"
#include "shared/status_line.h"

namespace tarvo {
namespace {

constexpr ProgramVariant kMenuEditorRow{.center_base = 79,
                                        .popup_style = 1,
                                        .popup_headings = true,
                                        .popup_rows = 20,
                                        .popup_row_offset = 0,
                                        .help_title = ScreenElement::kBanner,
                                        .popup_reopen_guard = false,
                                        .popup_redraws_clock = true,
                                        .clock = ScreenElement::kMenu,
                                        .clock_system_date = true,
                                        .yes_no_row = kPromptRow,
                                        .starts_screen_with_display = true,
                                        .fields = &kMenuEditorFields};

// Rounding after adding its row puts an odd line count one row higher than
// rounding first would, clear of the key line.
constexpr ProgramVariant kSetupRow{.center_base = 81,
                                   .popup_style = 2,
                                   .popup_headings = false,
                                   .popup_rows = 22,
                                   .popup_row_offset = 1,
                                   .help_title = ScreenElement::kHelp,
                                   .popup_reopen_guard = true,
                                   .popup_redraws_clock = false,
                                   .clock = ScreenElement::kBanner,
                                   .clock_system_date = false,
                                   .yes_no_row = 23,
                                   .starts_screen_with_display = true,
                                   .fields = &kSetupFields};

// The shell paints its windows and clock as the setup program does.
constexpr ProgramVariant ShellRow() {
  ProgramVariant shell = kSetupRow;
  shell.starts_screen_with_display = false;
  return shell;
}

// One row per Program, in the order of its enumerators.
constexpr ProgramVariant kProgramVariants[] = {kMenuEditorRow, kSetupRow, ShellRow()};
static_assert(std::size(kProgramVariants) == static_cast<size_t>(Program::kShell) + 1, "one row per program");

}  // namespace

const ProgramVariant& Variant(Program program) { return kProgramVariants[static_cast<size_t>(program)]; }

bool IsMonochromeAdapter(int adapter_kind) { return adapter_kind == 1 || adapter_kind == 2; }

}  // namespace tarvo
