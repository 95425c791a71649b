// The one button of ordwin's window: pick a station list in the open-file
// dialog and rebuild the station file qth.dat from it in the program's folder.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "ordwin/compile_station_list.h"

namespace ordwin {

// The window system's open-file dialog, as the button uses it.
class OpenFileDialog {
 public:
  virtual ~OpenFileDialog() = default;
  std::string title;
  std::string initial_folder;
  bool file_must_exist = false;         // only an existing file can be picked
  bool keep_working_directory = false;  // the process's working directory is the same afterwards
  std::string picked_path;              // the picked file's full path; empty when cancelled
  // Shows the dialog, modal; returns when a file was picked or it was cancelled.
  virtual void Show() = 0;
};

inline constexpr char DialogTitle[] = "Load QTH text.";
inline constexpr char ListFolderName[] = "textfiles";
inline constexpr char StationFileName[] = "qth.dat";


// Where the window's dialog opens and which station file it writes.
struct ListPlaces {
  std::string list_folder;
  std::string station_file;
};

// Beside the program: the dialog in its folder "textfiles", the station file
// qth.dat in its folder.
ListPlaces ProgramFolderPlaces(const std::string& program_folder);

// For a desktop user of an installed ordwin, whose program folder is the
// system's: the dialog in "textfiles" beside the program when that folder
// exists, otherwise in home; the station file qth.dat in home.
ListPlaces DesktopPlaces(const std::string& program_folder, const std::string& home);

// nullopt when the dialog was cancelled: nothing was touched and the window
// waits for another click. Otherwise the station file was rebuilt from the
// picked list (its summary), and the program ends. A failed conversion is
// an error naming the file, and leaves the old station file as it was.
base::Result<std::optional<CompileSummary>> CompileChosenList(OpenFileDialog& dialog, const ListPlaces& places);

}  // namespace ordwin
