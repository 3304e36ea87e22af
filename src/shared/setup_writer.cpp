/*
 * Packs the setup and colours in memory into one record and saves it through a history entry,
 * which is sealed on success and dropped on failure. A start that found no usable setup takes the
 * same path, after first deciding whether what is on disk must be kept aside. A failed save puts
 * up the error window before the caller gets its result.
 */
#include "shared/setup_writer.h"

#include "changes/history.h"
#include "formats/setup_file.h"

namespace tarvo {
namespace {

void ShowWriteError(AppContext& app, PopupState& popup) {
  popup.kind = WindowKind::kError;
  popup.text.lines = {"Unable to write the setup information to disk.",
                "Please make sure that your disk is not write protected.", "",
                "Press any key to return to the Menu..."};
  PopupWindow(app, popup);
}

}  // namespace

bool WriteSetupFile(AppContext& app, PopupState& popup, FileSnapshot* seen) {
  FileSystem& files = app.files();
  const std::string record = PackSetupRecord(app.setup, app.colors);
  // Floppy drives are tested first; here the drive is never a floppy, and every
  // other failure is caught by the write itself.
  const bool floppy = kCurrentDrive < 'C';
  HistoryRecord entry = HistoryRecord::BeginForSave(files, nullptr, ExecutableName(app.program),
                                                    "saved the setup (tarvo.cfg)", {std::string(kSetupFileName), record});
  // Writable is asked only for a floppy, and Save runs only if that test passes.
  if ((floppy && files.Writable() != FileError::kNone) || !entry.Save(files, std::string(kSetupFileName), record)) {
    entry.Drop();
    ShowWriteError(app, popup);
    return false;
  }
  entry.Seal();
  // Built from the record just saved; after a failure seen keeps its former value.
  if (seen) *seen = SnapshotOfWrite(record, kSetupFileBytes);
  return true;
}

std::string ReplaceInvalidSetupFile(AppContext& app, PopupState& popup, FileSnapshot* seen) {
  const std::string fault = SetupFileFault(app.files());
  const std::string name(kSetupFileName);
  if (fault.empty()) {
    // A failure here is told by the error window alone.
    WriteSetupFile(app, popup, seen);
    return "";
  }
  const std::optional<std::string> kept = KeepSetupFileAside(app.files());
  if (!kept) return name + " " + fault + ": no copy of it could be made, so it is left as it is.";
  // The shorter text tells that the copy was made but the write failed.
  if (!WriteSetupFile(app, popup, seen)) return name + " " + fault + ": kept as " + *kept + ".";
  return name + " " + fault + ": kept as " + *kept + ", and a new one written.";
}

}  // namespace tarvo
