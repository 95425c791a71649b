/*
 * Shows the file dialog and, unless it comes back without a name, runs the conversion on the pick.
 */
#include "compiler/command1_click.h"

#include "compiler/compile.h"

namespace compiler {

ClickOutcome Command1_Click(FileBrowser& FileBrowser, const std::string& program_folder) {
  FileBrowser.DialogTitle = "Load QTH text.";
  FileBrowser.InitDir = program_folder + "/textfiles";
  FileBrowser.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  // Emptied first, so a name from before cannot pass for a pick.
  FileBrowser.FileName.clear();
  FileBrowser.ShowOpen();
  if (FileBrowser.FileName.empty()) return ClickOutcome::Cancelled;
  CompileStationList(FileBrowser.FileName, program_folder + "/" + StationFileName);
  return ClickOutcome::Converted;
}

}  // namespace compiler
