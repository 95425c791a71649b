#include "ordwin/compile_chosen_list.h"

#include "ordwin/compile_station_list.h"

namespace ordwin {

ClickOutcome CompileChosenList(OpenFileDialog& dialog, const std::string& program_folder) {
  dialog.title = DialogTitle;
  dialog.initial_folder = program_folder + "/" + ListFolderName;
  dialog.file_must_exist = true;
  dialog.keep_working_directory = true;
  dialog.picked_path.clear();
  dialog.Show();
  if (dialog.picked_path.empty()) return ClickOutcome::Cancelled;
  CompileStationList(dialog.picked_path, program_folder + "/" + StationFileName);
  return ClickOutcome::Converted;
}

}  // namespace ordwin
