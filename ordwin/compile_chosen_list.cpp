/*
 * Chooses the list folder and the station file for the two ways ordwin's window is started, then
 * runs the dialog and hands the picked path to CompileStationList. Cancelling and failing stay
 * apart: an empty optional against an error.
 */
#include "ordwin/compile_chosen_list.h"

#include <sys/stat.h>


namespace ordwin {

ListPlaces ProgramFolderPlaces(const std::string& program_folder) {
  return {program_folder + "/" + ListFolderName, program_folder + "/" + StationFileName};
}

ListPlaces DesktopPlaces(const std::string& program_folder, const std::string& home) {
  const std::string beside = program_folder + "/" + ListFolderName;
  struct stat st {};
  // A plain file with that name does not count, so home is used then too.
  const bool lists_beside = ::stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return {lists_beside ? beside : home, home + "/" + StationFileName};
}

base::Result<std::optional<CompileSummary>> CompileChosenList(OpenFileDialog& dialog, const ListPlaces& places) {
  dialog.title = DialogTitle;
  dialog.initial_folder = places.list_folder;
  dialog.file_must_exist = true;
  dialog.keep_working_directory = true;
  // A path left from an earlier click must not pass for a new pick.
  dialog.picked_path.clear();
  dialog.Show();
  if (dialog.picked_path.empty()) return std::optional<CompileSummary>();
  const auto compiled = CompileStationList(dialog.picked_path, places.station_file);
  if (!compiled) return compiled.error();
  return std::optional<CompileSummary>(*compiled);
}

}  // namespace ordwin
