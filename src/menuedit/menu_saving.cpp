#include "menuedit/menu_saving.h"

#include <chrono>

#include "formats/text.h"
#include "menuedit/menu_history.h"
#include "menuedit/menu_screen.h"
#include "platform/dos_names.h"
#include "scripts/script_editor.h"
#include "shared/popup.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {

namespace {

void ShowNoticeText(MenuSession& session, std::vector<std::string> lines) {
  session.popup.kind = WindowKind::kHelp;
  session.popup.text = PopupText{std::move(lines)};
  PopupWindow(session.app, session.popup);
}

}  // namespace

void ShowNotice(MenuSession& session, std::string line1, std::string line2) {
  // What the narrowest notice window shows whole; a longer line is wrapped, never cut at the screen's edges.
  constexpr size_t kNoticeWidth = 72;
  std::vector<std::string> lines = WrapText(line1, kNoticeWidth);
  for (std::string& line : WrapText(line2, kNoticeWidth)) lines.push_back(std::move(line));
  lines.insert(lines.end(), {"", "Press any key to continue..."});
  ShowNoticeText(session, std::move(lines));
}

void ShowNotice(MenuSession& session, std::string line) { ShowNotice(session, std::move(line), ""); }

bool WriteMenu(MenuSession& session, WriteDurability durability) {
  MenuEditorState& m = session.m;
  FileSystem& files = session.app.files();
  // A save within a change is that change's own; any other waits for the last change to end.
  if (durability == WriteDurability::kSynced) FinishTreeChange(session);
  if (session.look_only) return false;
  const std::string bytes = PackMenuFile(m.choices);
  const std::optional<std::string> after = bytes.empty() ? std::nullopt : std::optional(bytes);
  // A save within a move or delete is in that change's own entry.
  HistoryRecord record;
  if (durability == WriteDurability::kSynced)
    record = BeginMenuSave(session, "saved " + MenuWords(m), {MenuFileName(m.menu_name), after});
  const bool saved = durability == WriteDurability::kSynced ? record.Save(files, MenuFileName(m.menu_name), after)
                                                            : SaveMenuFile(files, m.menu_name, m.choices, durability);
  if (!saved) {
    record.Drop();
    return false;
  }
  record.Seal();
  m.menu_seen = SnapshotOfWrite(bytes.empty() ? std::nullopt : std::optional<std::string_view>(bytes), kMenuFileBytes);
  m.choice_count = CountTitled(m.choices);
  return true;
}

bool MenuOnDiskHolds(MenuSession& session) {
  MenuEditorState& m = session.m;
  if (session.look_only) return false;
  const std::string bytes = PackMenuFile(m.choices);
  const std::optional<std::string> on_disk = session.app.files().Read(MenuFileName(m.menu_name));
  if (bytes.empty() || on_disk != bytes) return false;
  m.menu_seen = SnapshotOfWrite(bytes, kMenuFileBytes);
  return true;
}

bool ConfirmOverwrite(MenuSession& session, const std::string& file_name) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const ColorScheme& c = app.colors;
  const int banner = c.Attr(ScreenElement::kBanner);
  const SavedRect under = screen.SaveRect(kStatusRow, 1, kPromptRow, kScreenColumns);
  // The status line is dimmed as under the program's other questions.
  if (ScriptEditorOpen(session))
    PaintStatusRegion(screen, script_hint::kAllButExit, PackColor(7, c.Background(ScreenElement::kErrorAction)));
  else
    PaintStatusRegion(screen, hint::kAllButExit, session.m.hint_dim_attr);
  screen.FillRect(kPromptRow, 1, kPromptRow, 64, session.m.menu_attr);
  YesNoPrompt prompt(app);
  prompt.question = OverwriteQuestion(file_name);
  PlaceAnswerCells(prompt);
  prompt.letters_attr = banner;
  prompt.answer_attr = PackColor(c.Foreground(ScreenElement::kBanner) + kBlinking, c.Background(ScreenElement::kMenu));
  prompt.echo_attr = banner;
  const bool yes = AskAndEcho(app, session.keys, prompt).yes;
  app.field_cursor.active = true;
  screen.RestoreRect(under);
  return yes;
}

std::string SaveFailureLine(const MenuEditorState& m) { return "Unable to save the menu " + MenuFileName(m.menu_name) + "."; }
constexpr const char* kMenuUnchanged = "The menu on the disk has not been changed.";

// Another program's change to the menu is not written over unasked.
bool MayWriteOver(MenuSession& session) {
  const std::string file_name = MenuFileName(session.m.menu_name);
  return !ChangedOnDisk(session.app.files(), file_name, session.m.menu_seen) || ConfirmOverwrite(session, file_name);
}

std::optional<LockHeld> AnotherProgramsChange(MenuSession& session) {
  // This program's own last change is finished first: its lock would count as another's.
  FinishTreeChange(session);
  return ChangeInProgress(session.app.files());
}

bool RefusedWhileAnotherChanges(MenuSession& session) {
  const std::optional<LockHeld> holder = AnotherProgramsChange(session);
  if (holder) ShowNotice(session, LockRefusal(*holder));
  return holder.has_value();
}

bool SaveMenu(MenuSession& session) {
  // Finishing this program's own last change comes first: it may leave the tree to look at only.
  if (RefusedWhileAnotherChanges(session)) return false;
  if (session.look_only) {
    ShowNotice(session, std::string(kLookOnlyLine));
    return false;
  }
  if (!MayWriteOver(session)) return false;
  if (WriteMenu(session)) return true;
  ShowNotice(session, SaveFailureLine(session.m), kMenuUnchanged);
  return false;
}

std::optional<ChangeNotice> CommitTreeChange(MenuSession& session, const SubtreePlan& plan, TreeChangeTexts texts) {
  MenuEditorState& m = session.m;
  FileSystem& files = session.app.files();
  if (plan.case_pair)
    return ChangeNotice{texts.refused, plan.case_pair->first + " and " + plan.case_pair->second + " differ only in letter case."};
  FinishTreeChange(session);
  // Asked before the first file is touched, so that a No leaves everything as it was.
  if (!MayWriteOver(session)) return ChangeNotice{texts.refused, "the menu was changed on the disk by another program."};
  const std::string menu_file = MenuFileName(m.menu_name);
  const std::string menu_after = PackMenuFile(m.choices);
  TreeChange change = MakeTreeChange(files, plan, std::move(texts.what) + " in " + menu_file, menu_file, menu_after);
  HistoryRecord record =
      BeginMenuEntry(session, std::move(texts.history), WithAsides(PlannedChange(plan, menu_file, menu_after), change));
  if (change.Commit([&session](WriteDurability durability) { return WriteMenu(session, durability); })) {
    // Its entry is sealed once the change is durable: a power loss before may still undo it.
    if (change.pending()) {
      session.unfinished_change.emplace(std::move(change));
      session.change_record = std::move(record);
    } else {
      record.Seal();
    }
    return std::nullopt;
  }
  // A change left for the next start's repair leaves its entry for that repair to settle.
  if (change.put_back()) record.Drop();
  ChangeNotice notice;
  switch (change.failed_step()) {
    case TreeChangeStep::kSave:
      notice = {SaveFailureLine(m), kMenuUnchanged};
      break;
    case TreeChangeStep::kJournal:
      notice = {texts.refused, "the change could not be recorded on the disk."};
      break;
    case TreeChangeStep::kLocked:
      notice = change.lock_held_by_other()
                   ? ChangeNotice{LockRefusal(change.lock_holder()), ""}
                   : ChangeNotice{texts.refused, "the menus could not be locked against other programs: " +
                                                     change.lock_problem() + "."};
      break;
    case TreeChangeStep::kEarlierUnfinished:
      notice = {texts.refused, "an earlier change is unfinished; the next start repairs it."};
      break;
    default:
      notice = {texts.refused, std::move(texts.file_reason)};
      break;
  }
  if (!change.put_back()) notice.line2 = "Some files could not be put back; the next start does it.";
  return notice;
}

std::optional<ChangeNotice> CommitOrRestore(MenuSession& session, const SubtreePlan& plan, TreeChangeTexts texts,
                                            const std::function<void(MenuChoices&)>& change) {
  MenuEditorState& m = session.m;
  const MenuChoices before = m.choices;
  const bool was_changed = m.menu_changed;
  change(m.choices);
  m.menu_changed = true;
  std::optional<ChangeNotice> failed = CommitTreeChange(session, plan, std::move(texts));
  if (failed) {
    m.choices = before;
    m.menu_changed = was_changed;
  } else {
    m.menu_changed = false;
  }
  return failed;
}

namespace {

// A change the disk would not make durable keeps its journal for the next
// start's repair, which rewrites the menu from it: a save made meanwhile would
// be lost then, so from here on the tree is only looked at.
void EndTreeChange(MenuSession& session) {
  if (session.unfinished_change->abandoned())
    ShowLookOnly(session);
  else
    session.change_record.Seal();
  session.change_record = HistoryRecord();
  session.unfinished_change.reset();
}

}  // namespace

void ShowLookOnly(MenuSession& session) {
  session.look_only = true;
  session.app.console().Screen().PutText(kPromptRow, 1, FitWidth(kLookOnlyStatus, kScreenColumns), session.m.status_attr);
}

void FinishTreeChange(MenuSession& session) {
  if (!session.unfinished_change) return;
  session.change_record.KeepAsides();
  session.unfinished_change->Finish();
  EndTreeChange(session);
}

bool StepTreeChange(MenuSession& session) {
  if (!session.unfinished_change) return false;
  // The screen shows the change's result before the first step waits for the disk.
  session.app.console().Present();
  constexpr auto kStep = std::chrono::microseconds(1000);
  // The history keeps what the change put aside before the change removes it.
  if (session.change_record.KeepAsidesStep(kStep)) return true;
  if (session.unfinished_change->FinishStep(kStep)) return true;
  EndTreeChange(session);
  return false;
}

}  // namespace tarvo
