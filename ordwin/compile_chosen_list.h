// The one button of ordwin's window: pick a station list in the open-file
// dialog and rebuild the station file qth.dat from it in the program's folder.
#pragma once

#include <string>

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

enum class ClickOutcome { Cancelled, Converted };

// Cancelled: nothing was touched and the window waits for another click.
// Converted: qth.dat in program_folder was rebuilt from the picked list; the
// program ends. A failed conversion throws stationdb::FileError and leaves
// the old qth.dat as it was.
ClickOutcome CompileChosenList(OpenFileDialog& dialog, const std::string& program_folder);

}  // namespace ordwin
