// What the terminal description (terminfo) says about a terminal: the strings
// that draw, the strings its keys send. The only file that includes the
// terminfo header, which defines macros with everyday names (lines, columns, tab...).
#pragma once

#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace tarvo {

struct TerminalCapabilities {
  bool known = false;  // a description for the terminal type was found
  std::string name;    // the terminal type
  int colors = 0;
  bool auto_margins = false, eats_newline = false;  // am, xenl

  // Drawing. Padding ($<..>) is taken out: no terminal of today needs it.
  std::string cursor_address;  // cup, a template
  std::string cursor_right, cursor_left, cursor_down, cursor_up;  // cuf cub cud cuu (templates)
  std::string cursor_right1, cursor_left1;                        // cuf1 cub1: one column
  std::string erase_chars;                                        // ech (a template)
  bool back_color_erase = false;                                  // bce: erased cells take the background colour
  std::string column_address, row_address;                        // hpa vpa (templates)
  std::string carriage_return, clear_screen;
  std::string attributes_off, bold, blink, reverse, underline;  // sgr0 bold blink rev smul
  std::string foreground, background;                           // setaf setab (templates)
  std::string line_drawing_on, line_drawing_off, line_drawing_init;  // smacs rmacs enacs
  std::string line_drawing_map;                                      // acsc
  std::string cursor_invisible, cursor_normal;                       // civis cnorm
  std::string cursor_shape_template, reset_cursor_shape;             // Ss Se
  std::string alternate_screen_on, alternate_screen_off;             // smcup rmcup
  std::string keypad_on, keypad_off;                                 // smkx rmkx
  std::string wrap_off, wrap_on;                                     // rmam smam
  std::string paste_on, paste_off;                                   // BE BD (bracketed paste)
  bool has_mouse = false;                                            // kmous: the terminal reports the mouse
  bool mouse_reports_sgr = false;                                    // kmous is ESC [ <: in the SGR form
  std::string scroll_region;                                         // csr (a template)
  std::string insert_off;                                            // rmir
  std::string original_pair, original_colors, reset_cursor_color;   // op oc Cr
  std::string focus_off;                                             // fd (focus reports off)
  std::string save_cursor, restore_cursor;                           // sc rc
  bool soft_reset = false;  // a reset or initialisation string sends ESC [ ! p (DECSTR)
  // The DEC private modes (ESC [ ? n h / l) that the description's own strings
  // set or reset: evidence that the terminal has them.
  std::vector<int> private_modes;
  std::string mouse_on, mouse_off;  // empty until UseMouse: the mouse stays the terminal's

  // The sequences its keys send (kcuu1, kf1, kent, ...), for the key decoder.
  std::vector<KeySequence> keys;

  // Taking the terminal and giving it back: the strings written around a session.
  std::string EnterSequence() const;
  std::string LeaveSequence() const;
};

// Asks for mouse reports where the terminal has a mouse: button presses and
// the wheel, in the SGR form (a terminal that lacks it sends the X10 form).
// The strings go out with the rest of taking the terminal and giving it back,
// so every way out (an exit, a signal, a command run) turns the mouse off again.
// Returns whether the mouse is on.
bool UseMouse(TerminalCapabilities& caps);

// What another program may leave changed in the terminal, put back before
// this program takes it again; the rule is in docs/platform.md ("Giving the
// terminal back"). Only modes and strings the description shows the terminal
// to have, and the modes the editors turn on themselves.
//
// The modes that leave the cursor where it is: mouse, wrapping, insert mode,
// reverse video, left and right margins, keypad, paste, cursor, colours,
// character set; first the soft reset where the description has one (xterm's),
// the one way to turn origin mode off on the normal screen in place.
std::string ProgramModesReset(const TerminalCapabilities& caps);

// The whole screen (rows high) as the scroll region, the cursor left where it
// was (sc, rc).
std::string ProgramMarginsReset(const TerminalCapabilities& caps, int rows);

// Origin mode off, where the terminal has VT100 scroll margins. It moves the
// cursor home, and a saved cursor (sc/rc, the normal screen's around the
// alternate one) brings it back on, so it is sent on the alternate screen,
// each time the program takes the terminal (EnterSequence). A terminal with a
// soft reset has it off on the normal screen too (ProgramModesReset), so the
// cursor saved there does not bring it back into the user's shell.
std::string OriginModeReset(const TerminalCapabilities& caps);

// Whether the terminal is GNU screen, which, while a program has the mouse
// reported (in any mode: 9, 1000, 1002, 1003, with 1005, 1006 or 1015), holds
// a lone Escape until the next key comes: Escape would act only with the key
// after it. Told from the environment (the values of TERM, STY and TMUX, null
// when unset): screen sets STY in its windows and names its type "screen...";
// tmux sets TMUX (and its own type is "tmux..."). A tmux run inside screen
// under the type "screen" cannot be told from screen, nor screen's type over
// ssh from a tmux using that type: there the mouse is off too, the safe side.
bool MouseHoldsEscape(const char* term, const char* screen_session, const char* tmux);

// Reads the description of term_name (null: $TERM). fd only serves the
// library's size query.
TerminalCapabilities ReadTerminalCapabilities(const char* term_name, int fd);

// A template with its parameters filled in.
std::string ExpandCapability(const std::string& capability, int p1, int p2 = 0);

// The bytes that set the cursor shape (a DECSCUSR number) through the Ss template.
std::string CursorShapeSequence(const std::string& shape_template, int shape);

}  // namespace tarvo
